#pragma once
// The commands the event codes name.

// Runs the command for `code`; codes without one (mouse states and others) do nothing.
void runCommand(int code);
// Loads the library file `utf8Name` as Load does with that name typed (the first element
// current and shown in the next pass; a missing or damaged file reported).
void loadNamedLibrary(const char* utf8Name);
// When the library holds unsaved work, writes it to a recovery file and names that on
// standard error (or says why it could not); false when work was there and is lost.
bool keepUnsavedWork();
// True when the library holds elements; else says "Нет элементов." and gives false, as the
// commands that work on the current element do.
bool haveElements();
