// symed: the editor in a real window.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sdl_host.h"
#include "shell/editor.h"
#include "shell/title.h"

namespace {

// Exit statuses besides the editor's own (0 when left, 1 with no mouse); see symed(1).
constexpr int kNoWindow = 2;    // no display, or no window could be made on it
constexpr int kDisplayLost = 3; // the display went away while the editor ran

[[noreturn]] void displayLost(const char* what) {
    std::fprintf(stderr, "symed: lost the connection to %s\n", what);
    std::fflush(stderr);
    std::_Exit(kDisplayLost);
}

} // namespace

int main() {
    std::string error;
    auto host = platform::SdlHost::open(kTitleUtf8, displayLost, &error);
    if (!host) {
        std::fprintf(stderr, "symed: %s\n", error.c_str());
        return kNoWindow;
    }
    return runEditor(*host);
}
