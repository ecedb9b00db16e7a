// Starts the editor in a private X server and measures what the user waits for and what an
// idle editor costs: the time from the start of the process to its first frame on the screen,
// and the CPU time it uses over a stretch of doing nothing.
//
//     symed_measure_idle <path to symed> [idle seconds, default 10]

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "e2e/x_session.h"

namespace {

// The dark grey of the status bar's outer edge: the status bar is drawn at start-up.
constexpr int kProbeX = 0, kProbeY = 460;
constexpr e2e::Rgb24 kProbeColor = 0x555555;
constexpr auto kProbeStep = std::chrono::microseconds(500);
constexpr auto kFirstFrameTimeout = std::chrono::seconds(20);

double millis(e2e::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <symed> [idle seconds]\n", argv[0]);
        return 2;
    }
    int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    if (idleSeconds < 1)
        idleSeconds = 1;

    std::string error;
    auto x = e2e::XServer::start(&error);
    if (!x) {
        std::fprintf(stderr, "measure-idle: %s\n", error.c_str());
        return 1;
    }
    if (x->pixel(kProbeX, kProbeY) == kProbeColor) {
        std::fprintf(stderr, "measure-idle: the empty screen already shows the probe colour\n");
        return 1;
    }

    auto start = e2e::Clock::now();
    auto symed = e2e::Process::start({argv[1]}, e2e::symedEnvironment(x.get()), &error);
    if (!symed) {
        std::fprintf(stderr, "measure-idle: %s\n", error.c_str());
        return 1;
    }
    while (x->pixel(kProbeX, kProbeY) != kProbeColor) {
        if (!symed->running() || e2e::Clock::now() - start > kFirstFrameTimeout) {
            std::fprintf(stderr, "measure-idle: no first frame; stderr: %s\n",
                         symed->stderrText().c_str());
            return 1;
        }
        std::this_thread::sleep_for(kProbeStep);
    }
    auto firstFrame = e2e::Clock::now() - start;
    long startupTicks = symed->cpuTicks();

    // Let the start-up settle, then watch the editor do nothing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long before = symed->cpuTicks();
    auto idleStart = e2e::Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    long after = symed->cpuTicks();
    auto idle = e2e::Clock::now() - idleStart;

    double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    double idleCpu = double(after - before) * tick;
    std::printf("first frame after   %8.1f ms (CPU %.0f ms up to then)\n", millis(firstFrame),
                double(startupTicks) * tick);
    std::printf("idle CPU            %8.1f ms over %.1f s (%.2f %%)\n", idleCpu,
                millis(idle) / 1000.0, 100.0 * idleCpu / millis(idle));

    std::optional<e2e::WindowInfo> window = x->waitForWindow(symed->pid());
    if (window)
        x->sendDeleteWindow(window->id);
    auto status = symed->waitExit();
    if (!status) {
        std::fprintf(stderr, "measure-idle: the editor did not end on a window close\n");
        return 1;
    }
    return *status == 0 ? 0 : 1;
}
