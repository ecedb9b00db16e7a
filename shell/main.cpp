// symed: the editor in a real window.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/devices/session.h"
#include "platform/language/translations.h"
#include "platform/sdl/sdl_host.h"
#include "shell/commands.h"
#include "shell/editor.h"
#include "shell/icon.h"
#include "shell/recovery.h"
#include "shell/title.h"

namespace {

// Exit statuses besides the editor's own (0 when left, 1 with no mouse); see symed(1).
constexpr int kNoWindow = 2;    // no display, or no window could be made on it
constexpr int kDisplayLost = 3; // the display went away while the editor ran
constexpr int kExitUsage = 2;   // a command line it cannot take

[[noreturn]] void displayLost(const char* what) {
    std::fprintf(stderr, _("symed: lost the connection to %s\n"), what);
    keepUnsavedWork();
    std::fflush(stderr);
    std::_Exit(kDisplayLost);
}

constexpr const char* kUsage =
    N_("usage: symed [FILE]\n       symed --recover\n       symed --help | --version\n");

// `symed --recover`: the unsaved work kept by earlier runs, newest first, one file a line:
// when it was written, the file to load, and the library's own file it belongs to.
int listRecovery() {
    for (const RecoveryFile& file : listRecoveryFiles()) {
        std::tm local{};
        localtime_r(&file.written, &local);
        char when[32];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
        std::printf("%s\t%s\t%s\n", when, file.path.c_str(),
                    file.origin.empty() ? _("(no file)") : file.origin.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

void terminationSignal(int) {
    platform::requestTermination();
}

// SIGTERM and SIGHUP (a logout, a shutdown) and SIGINT (Ctrl+C where it was started) end the
// editor at its next look at its input, keeping unsaved work in a recovery file.
void catchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = terminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

} // namespace

// `symed [FILE]`: FILE, a library file, is loaded at start as Load would load it.
int main(int argc, char** argv) {
    language::useTranslations();
    const char* library = nullptr;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(_(kUsage), stdout);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("symed " SYMED_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--recover") == 0)
        return listRecovery();
    if (argc > 1 && std::strcmp(argv[1], "--") == 0)
        first = 2;
    else if (argc > 1 && argv[1][0] == '-' && argv[1][1] != 0) {
        std::fprintf(stderr, _("symed: unknown option %s\n%s"), argv[1], _(kUsage));
        return kExitUsage;
    }
    if (argc - first > 1) {
        std::fprintf(stderr, _("symed: one library file at most\n%s"), _(kUsage));
        return kExitUsage;
    }
    if (argc - first == 1)
        library = argv[first];

    // Caught before the window appears: a signal from the moment it is seen ends the editor
    // by its own rule, never by the signal's default action.
    catchTerminationSignals();
    std::string error;
    auto host = platform::SdlHost::open(kTitleUtf8, displayLost, &error, kIconPng);
    if (!host) {
        std::fprintf(stderr, "symed: %s\n", error.c_str());
        return kNoWindow;
    }
    return runEditor(*host, library, AtStart::OfferRecovery);
}
