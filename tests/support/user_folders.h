#pragma once
// The folders a program keeps a user's files in (HOME and the XDG base directories), private
// to this test process, so that no test leaves anything in the tester's own home: the editor's
// recovery files, what the tools a test runs keep of their settings.

#include <map>
#include <string>

namespace testing_support {

// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME naming empty folders of this
// process, made on first use and removed when it ends; XDG_CACHE_HOME names a cache shared by
// the tests of one build (what the tools compile on their first run is kept there).
const std::map<std::string, std::string>& privateUserFolders();

// Makes them this process's own, so that every program a test starts gets them too; the
// tester's values stay in realUserFolders().
void usePrivateUserFolders();

// HOME and the XDG base directories as this process was started with them (an unset one
// is missing).
const std::map<std::string, std::string>& realUserFolders();

} // namespace testing_support
