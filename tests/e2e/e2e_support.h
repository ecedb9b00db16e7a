#pragma once
// What the end-to-end tests share: the program's environment, the screen the editor draws on
// the scripted host as the window should show it, and a fixture that runs the program in an
// X server of its own and compares its window with that screen.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/x_session.h"
#include "platform/draw/framebuffer.h"
#include "platform/headless/headless_host.h"

namespace e2e {

// The program's environment on `server` (nullptr: no display at all), with user folders of
// the test's own in place of the tester's. A sanitized build draws in software and its leak
// check passes over what the system libraries leave.
std::map<std::string, std::string> programEnvironment(const XServer* server);

// A window colour for failure messages: its hex digits, as in 5555FF.
std::string hex(Rgb24 c);

// The colour the window shows for colour index `index` on background `bkcolor`.
Rgb24 rgb(std::uint8_t index, int bkcolor);

// The colour index that shows as `c`; 0 (black) for a colour that is none of the palette's.
std::uint8_t paletteIndex(Rgb24 c);

// A window's picture, `scale` window pixels a side for each screen pixel, as colour indices;
// a black screen for a picture of another size.
platform::Framebuffer indexedPicture(const std::vector<Rgb24>& window, int scale);

// A picture of the scripted host's screen.
struct Screen {
    platform::Framebuffer fb;
    int bkcolor = 0;

    Rgb24 at(int x, int y) const { return rgb(fb.at(x, y), bkcolor); }
};

// Runs the editor on `host` to its end, with `libraryName` loaded at start when given; the
// screen as it was once the host's inputs were all taken.
Screen editorScreen(platform::HeadlessHost& host, const char* libraryName = nullptr);

// `program` ends with `status`; one that does not end in time is killed.
void expectExit(Process& program, int status);

// The program under test, from SYMED_BINARY, run in a private X server, with this process and
// every program it starts in user folders of the test's own; the test is skipped where Xvfb
// or xdotool is missing.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override;
    ~ProgramTest() override;

    // An X server of `width` x `height` for the program.
    void startServer(int width = 640, int height = 480);
    // The program started on the server with `workingDir` as its current directory (empty:
    // this one) and `arguments` on its command line, its window up.
    void startProgram(const std::string& workingDir = {},
                      const std::vector<std::string>& arguments = {});
    // Waits for the window of the program started in symed_ and its first frame, as long as
    // a first start may take; window_ is then that window.
    void awaitWindow();
    void expectExit(int status) { e2e::expectExit(*symed_, status); }

    // Waits until the window shows `expected` at `scale`, then checks it pixel for pixel; the
    // window's last picture as colour indices. On a failure both pictures are saved as PNG
    // files named after the test and `tag`.
    platform::Framebuffer expectScreen(const Screen& expected, int scale = 1,
                                       const std::string& tag = {});

    std::string binary_; // absolute
    // The program's state folder (XDG_STATE_HOME, for the program and this process), of this
    // test alone: unsaved work kept by one run is never offered to another test's.
    std::string stateDir_;
    // Variables the program is started with besides the test's own (a user's locale).
    std::map<std::string, std::string> extraEnvironment_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Process> symed_;
    WindowInfo window_;
};

} // namespace e2e
