#pragma once
// The real program in a private X server: an Xvfb of its own on a free display, the program
// started with DISPLAY pointing there, its window found, the screen read back pixel by pixel,
// keys and clicks sent with xdotool and the exit status taken, never waiting without a limit.
// Free of GoogleTest, so that scripts/measure-idle can use it too.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long a step may take before a test gives up on it.
inline constexpr auto kStepTimeout = 10s;
// How long a program may take to show its window and first frame. The first start after an
// installation loads the graphics drivers from disk, which beside a full test run can take
// longer than any later step.
inline constexpr auto kStartTimeout = 60s;

// A colour on the X screen as 0xRRGGBB.
using Rgb24 = std::uint32_t;

// Is `program` an executable somewhere on PATH?
bool onPath(const std::string& program);

// A child process with its own environment, its standard error kept in a file.
class Process {
  public:
    // Variables of `env` replace those of this process; an empty value removes one. The
    // descriptor `inheritFd` stays open in the child (Xvfb's -displayfd). A non-empty
    // `workingDir` is the child's current directory (the child fails with 127 without it).
    // With `keepStdout` its standard output is kept too; otherwise it goes to /dev/null.
    static std::unique_ptr<Process> start(const std::vector<std::string>& argv,
                                          const std::map<std::string, std::string>& env,
                                          std::string* error, int inheritFd = -1,
                                          const std::string& workingDir = {},
                                          bool keepStdout = false);
    ~Process(); // kills the process if it still runs

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status (128 + signal when a signal ended it), or nothing when the process
    // was still running after `timeout`; it is then killed.
    std::optional<int> waitExit(Clock::duration timeout = kStepTimeout);
    // What the process wrote on standard error, and on standard output when it was kept.
    std::string stderrText() const;
    std::string stdoutText() const;
    // CPU time used so far (user + system) from /proc, in clock ticks; -1 when unknown.
    long cpuTicks() const;

  private:
    Process() = default;
    void reap(int status);

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string stderrPath_;
    std::string stdoutPath_;
};

// Runs a tool to its end; its exit status, or nothing when it failed to end in time.
std::optional<int> runTool(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           Clock::duration timeout = kStepTimeout);

// Runs a tool to its end; what it wrote on standard output, or nothing when it failed or did
// not end in time.
std::optional<std::string> toolOutput(const std::vector<std::string>& argv,
                                      const std::map<std::string, std::string>& env,
                                      Clock::duration timeout = kStepTimeout);

struct WindowInfo {
    Window id = 0;
    int x = 0, y = 0; // top left corner on the screen
    int width = 0, height = 0;
    std::string title; // UTF-8
};

class XServer {
  public:
    // Starts Xvfb with one screen of width x height at 24 bits, listening on its Unix socket
    // only, and connects to it; nullptr with a reason when it cannot.
    static std::unique_ptr<XServer> start(std::string* error, int width = 640, int height = 480);
    ~XServer(); // closes the connection and ends the server

    // Ends the server now, as when it dies under its clients (its own connection first).
    void stop();

    const std::string& display() const { return display_; }
    Display* connection() const { return x_; }
    // The environment for a program on this server.
    std::map<std::string, std::string> environment() const;

    // The screen as 0xRRGGBB, row by row, of (x, y) to (x + w - 1, y + h - 1).
    std::vector<Rgb24> capture(int x, int y, int w, int h) const;
    Rgb24 pixel(int x, int y) const;
    // Waits until (x, y) shows `color`; false when it did not within `timeout`.
    bool waitForPixel(int x, int y, Rgb24 color, Clock::duration timeout = 5s) const;

    // Waits until the pointer's buttons are `mask` (Button1Mask...) as the server has them.
    bool waitForButtons(unsigned mask, Clock::duration timeout = kStepTimeout) const;

    // The first mapped window of process `pid`, top-level or inside a window manager's
    // frame, waiting up to `timeout`.
    std::optional<WindowInfo> waitForWindow(pid_t pid, Clock::duration timeout = kStepTimeout);
    // The title of `window` as the window manager reads it (_NET_WM_NAME), its UTF-8 bytes
    // as they stand, whatever this process's locale; empty when it has none.
    std::string title(Window window) const;
    // Waits until the window of process `pid` shows more than one colour: the program has
    // drawn its first frame (until then the window shows its background, or under a window
    // manager what lies below it, in one colour). The window as it was then; nothing when it
    // did not within `timeout`.
    std::optional<WindowInfo> waitForFirstFrame(pid_t pid, Clock::duration timeout = kStartTimeout);
    // Waits until a window manager of the extended hints runs on the server.
    bool waitForWindowManager(Clock::duration timeout = kStepTimeout) const;
    // What a window manager sends when the user closes the window.
    void sendDeleteWindow(Window window);

    // xdotool against this server: `xdotool <args...>`; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args) const;

  private:
    XServer() = default;

    std::unique_ptr<Process> server_;
    std::string display_;
    Display* x_ = nullptr;
};

// The program under test, from the environment variable SYMED_BINARY; empty when unset.
std::string symedBinary();

// The environment for the program under test on `server`, as a user's X session gives it:
// DISPLAY names the server and nothing names another video system or an SDL driver. With
// nullptr, no display at all: DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER and XDG_RUNTIME_DIR
// are all removed.
std::map<std::string, std::string> symedEnvironment(const XServer* server);

} // namespace e2e
