#pragma once
// The web page's folder of library files: the program's current directory, its files kept in
// the browser's storage (IndexedDB) one by one, so that they last between visits and every tab
// of the page sees the files the others saved. The page's "Open…" control copies chosen files
// into it. The storage's side is web_files.js, linked into the page's program.

#include <string>

namespace platform::web {

// The folder, as the program's file system names it.
inline constexpr const char* kLibraryFolder = "/library";

// Makes the folder, fills it from the browser's storage and enters it; waits (for the
// browser) until it is filled. False when the storage cannot be used: the folder then lasts
// only as long as the page.
bool openLibraryFolder();
// Whether the folder can hold a file by the name `path` (no subfolder, nothing outside).
bool isFolderName(const std::string& path);
// Brings the folder up to date from the browser's storage (files saved in other tabs).
void refreshLibraryFolder();
// Stores the folder's file `path` in the browser's storage; false, said on the page, when
// the browser refused it.
bool storeFile(const std::string& path);
// Offers the file at `path` to the user as a download; false when it could not be.
bool offerDownload(const std::string& path);

} // namespace platform::web
