#pragma once
// The file unsaved work goes to when the session ends under the editor (SIGTERM, SIGHUP):
// a library file in $XDG_STATE_HOME/symed/, or ~/.local/state/symed/ when that is not set,
// named after the library's own file and the time, written as every library file is.

#include <string>

#include "CLIB/records/element.h"

// The folder recovery files go to; "" when neither XDG_STATE_HOME nor HOME names a place.
std::string recoveryFolder();

struct Recovery {
    bool written;
    std::string path;  // the file written
    std::string error; // why it could not be, when not
};

// Writes the list starting at `first` (count `n`: elements - 1), which came from `file` ("" for
// none), to a new file in the recovery folder, making the folder when needed.
Recovery writeRecoveryFile(int n, const CElement* first, const std::string& file);
