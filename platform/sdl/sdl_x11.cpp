#include "platform/sdl/sdl_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::sdl {

namespace {

void (*connectionLost)(const char*) = nullptr;

int handleIOError(Display* x) {
    std::string what = _("the X server ") + std::string(DisplayString(x));
    connectionLost(what.c_str());
    // Xlib ends the program when a handler returns; so does this one, should `lost` return.
    std::_Exit(EXIT_FAILURE);
}

XErrorHandler otherErrors = nullptr;
Window watched = 0;

// SDL wakes its own wait for events by sending an event to the window over a second
// connection, also from inside that wait whenever it turns an X event into one of its own.
// The server takes the requests of the two connections in its own order: on a busy one the
// window's destruction at exit can come first, and the wake-up is answered BadWindow. Xlib
// reads that answer when SDL closes the connection, and its default handler would end the
// program with status 1, which says "no mouse". Nothing is lost by that event; every other
// error goes where it went before.
//
// Any other error about the window itself says that it is gone, destroyed by another program:
// the program cannot go on, and ends as when the connection is lost.
int handleXError(Display* x, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent)
        return 0;
    if (watched != 0 && e->resourceid == watched && connectionLost != nullptr)
        connectionLost(_(kWindowDestroyed));
    return otherErrors ? otherErrors(x, e) : 0;
}

struct XWindow {
    Display* display = nullptr;
    Window window = 0;
};

XWindow xWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

// The 32-bit values of a list property of the root window.
std::vector<unsigned long> rootList(Display* x, const char* property, Atom type) {
    Atom actualType;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, property, False), 0, 4096, False,
                           type, &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* first = reinterpret_cast<const unsigned long*>(data);
        values.assign(first, first + count);
    }
    if (data)
        XFree(data);
    return values;
}

} // namespace

void passLateWakeUps() {
    XErrorHandler previous = XSetErrorHandler(handleXError);
    if (previous != handleXError)
        otherErrors = previous;
}

void onXConnectionLost(void (*lost)(const char* what)) {
    connectionLost = lost;
    XSetIOErrorHandler(handleIOError);
}

void watchWindow(SDL_Window* window) {
    watched = xWindow(window).window;
    if (watched != 0)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool windowDestroyed(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11 || watched == 0)
        return false;
    const XEvent& e = message.msg.x11.event;
    return e.type == DestroyNotify && e.xdestroywindow.window == watched;
}

int levelThreeShift(const SDL_SysWMmsg& message) {
    if (message.subsystem != SDL_SYSWM_X11)
        return 0;
    XEvent e = message.msg.x11.event;
    if (e.type != KeyPress && e.type != KeyRelease)
        return 0;
    if (XLookupKeysym(&e.xkey, 0) != XK_ISO_Level3_Shift)
        return 0;
    return e.type == KeyPress ? 1 : -1;
}

void setLegacyTitle(SDL_Window* window, const char* titleUtf8) {
    XWindow w = xWindow(window);
    if (!w.display)
        return;
    const Atom utf8 = XInternAtom(w.display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(titleUtf8);
    const int length = int(std::strlen(titleUtf8));
    for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
        XChangeProperty(w.display, w.window, XInternAtom(w.display, property, False), utf8, 8,
                        PropModeReplace, bytes, length);
    char* list[] = {const_cast<char*>(titleUtf8)};
    XTextProperty text{};
    if (Xutf8TextListToTextProperty(w.display, list, 1, XStdICCTextStyle, &text) == Success) {
        XSetWMName(w.display, w.window, &text);
        XSetWMIconName(w.display, w.window, &text);
        XFree(text.value);
    }
    XFlush(w.display);
}

bool haveWindowManager(SDL_Window* window) {
    XWindow w = xWindow(window);
    // A manager after the extended hints names its check window.
    return !w.display || !rootList(w.display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

bool managerDoesFullScreen(SDL_Window* window) {
    XWindow w = xWindow(window);
    if (!w.display)
        return true; // not X: the driver's own full screen
    if (!haveWindowManager(window))
        return false;
    const Atom fullScreen = XInternAtom(w.display, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long atom : rootList(w.display, "_NET_SUPPORTED", XA_ATOM))
        if (atom == fullScreen)
            return true;
    return false;
}

} // namespace platform::sdl
