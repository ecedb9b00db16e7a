#pragma once
// The web page's folder of library files: kept in the browser's storage (IndexedDB) between
// visits, and the program's current directory, so that the file-name dialog's names are its
// files. The page's "Open…" control copies chosen files into it.

#include <string>

namespace platform::web {

// The folder, as the program's file system names it.
inline constexpr const char* kLibraryFolder = "/library";

// Makes the folder, fills it from the browser's storage and enters it; waits (for the
// browser) until it is filled. False when the storage cannot be read: the folder then lasts
// only as long as the page.
bool openLibraryFolder();
// Writes the folder back to the browser's storage.
void storeLibraryFolder();
// Offers the file at `path` to the user as a download.
void offerDownload(const std::string& path);

} // namespace platform::web
