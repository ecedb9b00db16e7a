#include "platform/sdl_x11.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace platform::sdl {

namespace {

void (*connectionLost)(const char*) = nullptr;

int handleIOError(Display* x) {
    std::string what = std::string("the X server ") + DisplayString(x);
    connectionLost(what.c_str());
    // Xlib ends the program when a handler returns; so does this one, should `lost` return.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void onXConnectionLost(void (*lost)(const char* what)) {
    connectionLost = lost;
    XSetIOErrorHandler(handleIOError);
}

} // namespace platform::sdl
