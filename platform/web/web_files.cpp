/*
 * Connects the C++ side to the page's Module.symedFolder object and to browser downloads. The
 * functions declared with EM_ASYNC_JS suspend the C++ caller until the page's promise settles, so
 * opening, refreshing and storing look like ordinary blocking calls; the name test and the
 * download return at once. JavaScript results come back as 1 or 0 and become bool in the wrappers.
 */
#include "platform/web/web_files.h"

#include <emscripten.h>
#include <sys/stat.h>

// clang-format off
EM_ASYNC_JS(int, symed_open_folder, (const char* folder), {
    return (await Module.symedFolder.open(UTF8ToString(folder))) ? 1 : 0;
});

EM_JS(int, symed_is_folder_name, (const char* name), {
    return Module.symedFolder.isName(UTF8ToString(name)) ? 1 : 0;
});

EM_ASYNC_JS(void, symed_refresh_folder, (), {
    await Module.symedFolder.refresh();
});

EM_ASYNC_JS(int, symed_store_file, (const char* name), {
    return (await Module.symedFolder.saved(UTF8ToString(name))) ? 1 : 0;
});

EM_JS(int, symed_offer_download, (const char* file), {
    try {
        const path = UTF8ToString(file);
        // Throws when the file cannot be read; the catch below turns that into 0.
        const bytes = FS.readFile(path);
        const name = path.split("/").pop();
        const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
        // A page that sets this hook receives the name and URL itself; otherwise a link is clicked
        // for it.
        if (Module.symedOfferDownload) {
            Module.symedOfferDownload(name, url);
        } else {
            const link = document.createElement("a");
            link.href = url;
            link.download = name;
            link.click();
        }
        // Says that the download was offered, not that the user kept the file.
        return 1;
    } catch (error) {
        console.warn("symed: the file cannot be offered as a download:", error);
        return 0;
    }
});
// clang-format on

namespace platform::web {

bool openLibraryFolder() {
    // Emscripten's file system starts with the mask 0777, which leaves every file the program
    // creates unreadable, to the program itself too; a Linux process starts with 022.
    ::umask(022);
    return symed_open_folder(kLibraryFolder) != 0;
}

bool isFolderName(const std::string& path) {
    return symed_is_folder_name(path.c_str()) != 0;
}

void refreshLibraryFolder() {
    symed_refresh_folder();
}

bool storeFile(const std::string& path) {
    return symed_store_file(path.c_str()) != 0;
}

bool offerDownload(const std::string& path) {
    return symed_offer_download(path.c_str()) != 0;
}

} // namespace platform::web
