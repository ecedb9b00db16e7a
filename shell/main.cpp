// symed: the editor in a real window.

#include <cstdio>
#include <string>

#include "platform/sdl_host.h"
#include "shell/editor.h"
#include "shell/title.h"

int main() {
    std::string error;
    auto host = platform::SdlHost::open(kTitleUtf8, &error);
    if (!host) {
        std::fprintf(stderr, "symed: %s\n", error.c_str());
        return 2;
    }
    return runEditor(*host);
}
