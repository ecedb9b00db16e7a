// The window's dealings with Xlib, in this process on a private X server.

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "e2e/x_session.h"
#include "platform/sdl/sdl_host.h"
#include "support/user_folders.h"

namespace {

[[noreturn]] void displayLost(const char*) {
    std::_Exit(3);
}

// SDL wakes its event wait by sending an event to the window over a connection of its own,
// which it closes last as it quits; a wake-up the server took after the window was gone is
// answered BadWindow, and that answer is read only then. Here the answer waits on a
// connection of the test's own, read as that closes after the window and SDL are gone: the
// program goes on (and ends with the status it chooses) instead of Xlib's message and exit 1.
TEST(SdlX11Test, ALateBadWindowForASentEventIsLetPassAndNoOtherError) {
    if (!e2e::onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is needed for an X server";
    testing_support::usePrivateUserFolders(); // the graphics driver keeps a cache there
    std::string error;
    auto server = e2e::XServer::start(&error);
    ASSERT_TRUE(server) << error;
    // Sends the wake-up, or maps the window instead, to a window already gone; the server's
    // answer is read after the window and SDL have gone.
    auto lateAnswer = [&](bool wakeUpEvent) {
        setenv("DISPLAY", server->display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        // The program starts with Xlib's own handler; the server's helper set a lenient one.
        XSetErrorHandler(nullptr);
#ifdef SYMED_E2E_SANITIZED
        // As the sanitized program runs (e2e_support.cpp): Xlib's handler ends this one
        // through exit and its leak check.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
        std::string why;
        auto host = platform::SdlHost::open("symed", displayLost, &why);
        if (!host)
            std::_Exit(2);
        Display* x = XOpenDisplay(server->display().c_str());
        if (!x)
            std::_Exit(2);
        Window gone = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        XDestroyWindow(x, gone);
        XEvent wakeUp{};
        wakeUp.xclient.type = ClientMessage;
        wakeUp.xclient.format = 8;
        if (wakeUpEvent)
            XSendEvent(x, gone, False, NoEventMask, &wakeUp);
        else
            XMapWindow(x, gone);
        XFlush(x);
        host.reset();
        XCloseDisplay(x);
        // Not exit: the leak check at exit is the other tests' business.
        std::_Exit(0);
    };
    // Xlib's own handler would print its message and end with status 1.
    EXPECT_EXIT(lateAnswer(true), testing::ExitedWithCode(0), "");
    // Any other error is still Xlib's to report.
    EXPECT_EXIT(lateAnswer(false), testing::ExitedWithCode(1), "BadWindow.*\n.*X_MapWindow");
}

} // namespace
