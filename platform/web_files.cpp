#include "platform/web_files.h"

#include <emscripten.h>

// The folder is an IDBFS mount: the files live in memory while the page runs, and syncfs
// copies them between memory and the browser's IndexedDB. Writes back are chained, so that a
// second save while the first is being stored is stored after it, never beside it.

// clang-format off
EM_ASYNC_JS(int, symed_open_folder, (const char* folder), {
    const path = UTF8ToString(folder);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.chdir(path);
    Module.symedFolder = path;
    Module.symedStored = Promise.resolve();
    Module.symedStore = () => {
        Module.symedStored = Module.symedStored.then(() => new Promise(done => {
            FS.syncfs(false, error => {
                if (error) console.warn("symed: the folder could not be stored:", error);
                done();
            });
        }));
        return Module.symedStored;
    };
    /* The page's Open control: copies the chosen files into the folder, then stores it. */
    Module.symedAddFiles = async files => {
        const names = [];
        for (const file of files) {
            const bytes = new Uint8Array(await file.arrayBuffer());
            const name = file.name.split("/").pop(); /* a name, never a path */
            FS.writeFile(path + "/" + name, bytes);
            names.push(name);
        }
        await Module.symedStore();
        return names;
    };
    return await new Promise(done => FS.syncfs(true, error => {
        if (error) console.warn("symed: the stored folder could not be read:", error);
        done(error ? 0 : 1);
    }));
});

EM_JS(void, symed_store_folder, (), {
    Module.symedStore();
});

EM_JS(void, symed_offer_download, (const char* file), {
    const path = UTF8ToString(file);
    const bytes = FS.readFile(path);
    const name = path.split("/").pop();
    const url = URL.createObjectURL(new Blob([bytes], {type: "application/octet-stream"}));
    if (Module.symedOfferDownload) {
        Module.symedOfferDownload(name, url);
    } else {
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        link.click();
    }
});
// clang-format on

namespace platform::web {

bool openLibraryFolder() {
    return symed_open_folder(kLibraryFolder) != 0;
}

void storeLibraryFolder() {
    symed_store_folder();
}

void offerDownload(const std::string& path) {
    symed_offer_download(path.c_str());
}

} // namespace platform::web
