#pragma once
// The library's past for undo and redo, its current file, and whether it holds unsaved work.
//
// Every command that changes the library (New, Insert, Change, Load, Delete, Paste) leaves a
// state behind: the library as its file's bytes, the element that was current, and the
// library's file as of that state. Undo and redo step through these states and rebuild the library
// from them. The states kept take at most a bound of memory; the oldest are dropped first.
// Nothing else clears them while the editor runs.

#include <cstddef>
#include <string>

// The bound on the memory the states take, the present one included.
inline constexpr std::size_t kHistoryBytes = 64u << 20;

// Forgets every state and starts from the library the editor holds now, as it is in the file
// `file` ("" for none): nothing is unsaved.
void resetHistory(std::string file = "", std::size_t boundBytes = kHistoryBytes);

// Notes the element now current in the present state, before a command moves it, so that
// stepping back to this state shows that element again.
void noteCurrentElement();
// The editor's library after a command that may have changed it: a new state when it did.
void recordChange();
// The library New has just made: a new one, with no file yet, which Ctrl+S saves as F2 does
// (or, with `keepFile`, the current file still, which holds nothing New could overwrite).
// Undoing it brings back the library before it and that one's file.
void recordNewLibrary(bool keepFile = false);
// The library just loaded from a recovery file: it belongs to `origin` ("" for none), and is
// unsaved until it is written there.
void recordRecovered(const std::string& origin);
// The library the editor holds matches no file: it is unsaved work.
void forgetSavedState();
// The library just loaded from `file`, or written to it: it matches that file now.
void recordLoad(const std::string& file);
void recordSave(const std::string& file);

// Go back one state or forward again, rebuilding felem, celem and maxENum; false (nothing
// changed) when there is none, or the memory for the rebuilt library is not there.
bool undoChange();
bool redoChange();

// The file the library came from or went to last, "" when there is none.
const std::string& currentFile();
// The library is not what its current file holds as far as the editor knows (the state last
// loaded from it or saved to it); with no file, it is not the library the editor started with.
bool unsavedWork();
// States kept (the present one included) and the bytes they take; for tests.
std::size_t historyStates();
std::size_t historyBytes();
