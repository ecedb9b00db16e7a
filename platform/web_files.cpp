#include "platform/web_files.h"

#include <emscripten.h>
#include <sys/stat.h>

// The folder is an IDBFS mount: the files live in memory while the page runs, and IDBFS's
// syncfs copies them between memory and the browser's IndexedDB. Writes back are chained, so
// that a second save while the first is being stored is stored after it, never beside it.

// clang-format off
EM_ASYNC_JS(int, symed_open_folder, (const char* folder), {
    const path = UTF8ToString(folder);
    /* IDBFS with its syncfs hidden from the file system: fsync would otherwise copy the
       whole folder to the browser's storage in the middle of a save, once for the new file
       and once for the folder. The folder is stored once, after the save, here. */
    /* Without IndexedDB at all (some private modes) the folder is an ordinary one in memory. */
    const storage = typeof indexedDB === "object" && indexedDB !== null;
    FS.mkdir(path);
    if (storage) FS.mount(Object.assign({}, IDBFS, {syncfs: undefined}), {}, path);
    FS.chdir(path);
    const mount = FS.lookupPath(path).node.mount;
    const sync = populate => !storage ? Promise.resolve(false) :
        new Promise(done => IDBFS.syncfs(mount, populate, error => {
            if (error) console.warn("symed: the folder could not be " +
                                    (populate ? "read from" : "stored in") + " the browser:", error);
            done(!error);
        }));
    Module.symedStored = Promise.resolve(true);
    Module.symedStore = () => {
        Module.symedStored = Module.symedStored.then(() => sync(false));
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
    return (await sync(true)) ? 1 : 0;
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
    // Emscripten's file system starts with the mask 0777, which leaves every file the program
    // creates unreadable, to the program itself too; a Linux process starts with 022.
    ::umask(022);
    return symed_open_folder(kLibraryFolder) != 0;
}

void storeLibraryFolder() {
    symed_store_folder();
}

void offerDownload(const std::string& path) {
    symed_offer_download(path.c_str());
}

} // namespace platform::web
