#pragma once
// The window's title: the library's file name, a mark while there is unsaved work, and the
// program's title, as desktop editors name their windows.

#include <string>

// The name a library is known by (UTF-8): its file's name, or "Без имени" for none.
std::string libraryName(const std::string& file);
// "logic.sym* - <title>" for the file `file` with unsaved work; the title alone for a library
// with no file and nothing unsaved; "Без имени" standing for a name not given yet.
std::string libraryTitle(const std::string& file, bool unsaved);
// Gives the window the title of the library the editor holds now.
void showLibraryTitle();
