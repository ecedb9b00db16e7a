#pragma once
// What the editor does around a load or a save of its library, in one place for every way
// there is to one (F2, Ctrl+S, F3, a drop, the command line, the unsaved work offered at the
// start): the library file's own steps (the file-name dialog, the host asked about the name
// and told that the file was kept, the messages; CLIB/dialogs/library_file.h), then the
// library's history (its current file, whether it holds unsaved work) and a recovery file's
// marks. The window's title follows the history after each command.

#include <cstdint>
#include <vector>

// Where a save goes: the name asked for in the file-name dialog (F2), or the current file
// without the dialog (Ctrl+S), which is F2 itself when there is none yet.
enum class SaveTarget { AskedName, CurrentFile };

// Saves the editor's library; true when it was written, and it matches that file from then on.
bool saveEditorLibrary(SaveTarget target);
// Loads a library in place of the editor's: the name asked for in the file-name dialog, or
// `utf8Name` when given. A file from the recovery folder belongs where its library came
// from: that becomes the current file, and the library stays unsaved until it is written
// there. A file that gives no library leaves the editor's as it was (after the message); false
// then.
bool loadEditorLibrary(const char* utf8Name = nullptr);

// The editor's library as its file holds it, for the page's toolkit, which works on a copy.
std::vector<std::uint8_t> editorLibraryBytes();
