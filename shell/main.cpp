// symed: the editor in a real window.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sdl_host.h"
#include "shell/editor.h"
#include "shell/title.h"

namespace {

constexpr int kExitUsage = 2;
constexpr const char* kUsage = "usage: symed [FILE]\n";

} // namespace

// `symed [FILE]`: FILE, a library file, is loaded at start as Load would load it.
int main(int argc, char** argv) {
    const char* library = nullptr;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--") == 0)
        first = 2;
    else if (argc > 1 && argv[1][0] == '-' && argv[1][1] != 0) {
        std::fprintf(stderr, "symed: unknown option %s\n%s", argv[1], kUsage);
        return kExitUsage;
    }
    if (argc - first > 1) {
        std::fprintf(stderr, "symed: one library file at most\n%s", kUsage);
        return kExitUsage;
    }
    if (argc - first == 1)
        library = argv[first];

    std::string error;
    auto host = platform::SdlHost::open(kTitleUtf8, &error);
    if (!host) {
        std::fprintf(stderr, "symed: %s\n", error.c_str());
        return 2;
    }
    return runEditor(*host, library);
}
