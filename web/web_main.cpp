// symed: the editor in a web page.

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/web/web_files.h"
#include "platform/web/web_host.h"
#include "shell/editor.h"
#include "shell/history.h"
#include "shell/library_files.h"
#include "shell/title.h"

// clang-format off
EM_JS(void, symed_page_title, (const char* title), {
    document.title = UTF8ToString(title);
    document.getElementById("title").textContent = document.title;
});

EM_JS(void, symed_page_storage_missing, (), {
    if (Module.symedReport) Module.symedReport("storageMissing", {});
});

EM_JS(void, symed_page_ended, (int status), {
    Module.symedIdle = true; /* nothing more to take */
    Module.symedUnsaved = false; /* the editor asked before it ended */
    if (Module.symedEnded) Module.symedEnded(status);
});
// The editor's library as its file holds it, for the page's toolkit, which works on a copy
// apart from the editor. Asked by the page while the editor waits for an event, so between
// commands.
EM_JS(void, symed_page_library, (), {
    /* The name of the editor's current file in the folder; "" for none. */
    Module.symedCurrentFile = () => UTF8ToString(_symed_current_file()).split("/").pop();
    Module.symedLibraryBytes = () => {
        const size = _symed_library_bytes();
        const bytes = HEAPU8.slice(_symed_library_data(), _symed_library_data() + size);
        _symed_library_release();
        return bytes;
    };
});
// clang-format on

namespace {
std::vector<std::uint8_t> libraryBytes;
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE std::size_t symed_library_bytes() {
    libraryBytes = editorLibraryBytes();
    return libraryBytes.size();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* symed_library_data() {
    return libraryBytes.data();
}
EMSCRIPTEN_KEEPALIVE void symed_library_release() {
    libraryBytes = {};
}
EMSCRIPTEN_KEEPALIVE const char* symed_current_file() {
    return currentFile().c_str();
}
} // extern "C"

int main() {
    symed_page_title(kTitleUtf8);
    symed_page_library();
    if (!platform::web::openLibraryFolder())
        symed_page_storage_missing();
    int status = 0;
    {
        platform::WebHost host;
        status = runEditor(host);
    }
    symed_page_ended(status);
    return status;
}
