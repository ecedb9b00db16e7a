/*
 * Moves the editor's library to and from files and, only after a success, records the result in
 * the history that currentFile and unsavedWork read.
 */
#include "shell/library_files.h"

#include <optional>
#include <string>

#include "CLIB/dialogs/library_file.h"
#include "shell/editor.h"
#include "shell/history.h"
#include "shell/recovery.h"
#include "symlib/outputs/library_io.h"

bool saveEditorLibrary(SaveTarget target) {
    // A copy, since currentFile() refers to the history's own string, which must keep its name if
    // the save fails.
    std::string file = currentFile();
    bool saved = false;
    if (target == SaveTarget::AskedName || file.empty())
        saved = SaveToFile(maxENum, felem, &file, &currentFile()) != FALSE;
    else
        saved = SaveToNamedFile(maxENum, felem, file) != FALSE;
    if (saved)
        recordSave(file);
    return saved;
}

bool loadEditorLibrary(const char* utf8Name) {
    std::string file;
    CElement* loaded = nullptr;
    if (utf8Name == nullptr)
        loaded = LoadFromFile(maxENum, felem, &file);
    else {
        loaded = LoadFromNamedFile(maxENum, felem, utf8Name);
        file = utf8Name;
    }
    if (loaded == nullptr)
        return false;
    // Must precede the record calls, which encode the new state from these globals.
    felem = celem = loaded;
    // An empty origin still counts as recovered; only nullopt leads to recordLoad.
    if (const std::optional<std::string> origin = recoveredOrigin(file)) {
        recordRecovered(*origin);
        markRecoveryLoaded(file);
    } else
        recordLoad(file);
    return true;
}

std::vector<std::uint8_t> editorLibraryBytes() {
    return symlib::encodeStoredLibrary(felem);
}
