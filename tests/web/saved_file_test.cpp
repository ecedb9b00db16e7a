// The hosts hear of every library the editor saves, and only of saved ones: the web page
// offers each as a download and keeps it in the browser's storage.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "platform/headless_host.h"
#include "shell/editor.h"
#include "support/editor_script.h"
#include "support/scratch_dir.h"

namespace {

namespace keys = platform::keys;

class RecordingHost : public platform::HeadlessHost {
  public:
    void fileSaved(const std::string& path) override { saved.push_back(path); }
    std::vector<std::string> saved;
};

class SavedFileTest : public testing_support::ScratchDirTest {};

// A new library of one element, then F2 and `name` typed into the file-name dialog.
std::vector<std::string> saveAs(const std::string& nameUtf8) {
    RecordingHost host;
    host.key(keys::F1);
    testing_support::answerEmptyElement(host, "74LS00");
    host.key(keys::F2).type(cp866::fromUtf8(nameUtf8)).key(keys::Enter);
    host.key(keys::Enter); // ends the message box of a failed save
    runEditor(host);
    return host.saved;
}

TEST_F(SavedFileTest, ASavedLibraryIsAnnouncedByTheNameTyped) {
    EXPECT_EQ(saveAs("схемы.lib"), std::vector<std::string>{"схемы.lib"});
    EXPECT_TRUE(std::filesystem::exists(dir / std::filesystem::u8path("схемы.lib")));
}

TEST_F(SavedFileTest, ASaveThatFailsIsNotAnnounced) {
    EXPECT_TRUE(saveAs("no-such-folder/a.lib").empty());
}

TEST_F(SavedFileTest, NoNameSavesNothingAndAnnouncesNothing) {
    EXPECT_TRUE(saveAs("").empty());
}

} // namespace
