#pragma once
// What the window needs of Xlib itself, beside SDL's X11 driver (which loads the same Xlib).

namespace platform::sdl {

// Xlib's own handler of a lost connection (the server ended, the client was killed) prints
// its message and exits with status 1, which the editor gives to a missing mouse. This one
// calls `lost` with what was lost ("the X server :0") instead; `lost` must not return.
void onXConnectionLost(void (*lost)(const char* what));

} // namespace platform::sdl
