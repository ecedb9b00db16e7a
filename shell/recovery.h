#pragma once
// The files unsaved work goes to when the session ends under the editor (SIGTERM, SIGHUP,
// the display gone, the window closed a second time while the unsaved question is up): a
// library file in $XDG_STATE_HOME/symed/, or ~/.local/state/symed/ when that is not set,
// named after the library's own file and the time, written as every library file is.
// Beside each, a small file remembers the library's own path, so that the work can be put
// back where it belongs, and another marks it once it has been loaded.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "CLIB/records/element.h"

// The folder recovery files go to; "" when neither XDG_STATE_HOME nor HOME names a place.
std::string recoveryFolder();

struct Recovery {
    bool written;
    std::string path;  // the file written
    std::string error; // why it could not be, when not
};

// Writes the list starting at `first` (count `n`: elements - 1), which came from `file` ("" for
// none), to a new file in the recovery folder, making the folder when needed. A name too long
// for the folder's file system is shortened.
Recovery writeRecoveryFile(int n, const CElement* first, const std::string& file);

// A recovery file found in the folder.
struct RecoveryFile {
    std::string path;   // the recovery file itself
    std::string origin; // the library's own file (absolute), "" for one that had none
    std::time_t written;
    bool loaded; // loaded since it was written
};

// The recovery files of the folder, newest first.
std::vector<RecoveryFile> listRecoveryFiles();
// The newest recovery file written less than 30 days ago and never loaded.
std::optional<RecoveryFile> unloadedRecoveryFile();

// When `path` is a recovery file of the folder, the library's own file ("" for none).
std::optional<std::string> recoveredOrigin(const std::string& path);
// Marks the recovery file `path` loaded: the start no longer offers it.
void markRecoveryLoaded(const std::string& path);
