// symed: the editor in a web page.

#include <emscripten.h>

#include "platform/web/web_files.h"
#include "platform/web/web_host.h"
#include "shell/editor.h"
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
// clang-format on

int main() {
    symed_page_title(kTitleUtf8);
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
