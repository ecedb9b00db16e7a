#pragma once
// What the window needs of Xlib itself, beside SDL's X11 driver (which loads the same Xlib).
// On another video driver the window functions do nothing.

struct SDL_Window;
struct SDL_SysWMmsg;

#include "platform/language/translations.h"
namespace platform::sdl {

// Xlib's own handler of a lost connection (the server ended, the client was killed) prints
// its message and exits with status 1, which the editor gives to a missing mouse. This one
// calls `lost` with what was lost ("the X server :0") instead; `lost` must not return.
void onXConnectionLost(void (*lost)(const char* what));

// What `lost` is told when another program destroyed the window (xdotool windowclose, a
// killed frame). From watchWindow on, that destruction, seen as the X event or as an error
// about the window, ends the program through `lost` in the same way.
inline constexpr const char* kWindowDestroyed = N_("the window (another program destroyed it)");
void watchWindow(SDL_Window* window);
// Is `message` (SDL's window-system event) the destruction of the watched window?
bool windowDestroyed(const SDL_SysWMmsg& message);

// Is `message` a press (1) or a release (-1) of the key the X keyboard layout makes its
// third-level shift, AltGr (the right Alt of German or French layouts); 0 for other events.
// SDL reports that key as the right Alt. Window events are seen once watchWindow has run.
int levelThreeShift(const SDL_SysWMmsg& message);

// Lets pass the one X error that can come of SDL waking its own event wait as the window
// closes (BadWindow on SendEvent), which Xlib's default handler would end the program for;
// every other error goes to the handler there was. Called before SDL starts its video: SDL
// keeps the handler it finds then and puts it back as it closes its connections, just
// before Xlib reads that error, so a handler set after SDL's start is gone by then.
void passLateWakeUps();

// Writes the window's WM_NAME and WM_ICON_NAME as the older window managers read them:
// STRING when the title is all Latin-1, COMPOUND_TEXT otherwise. SDL puts the UTF-8 bytes
// there typed as STRING, which those managers show as Latin-1 mojibake. _NET_WM_NAME and
// _NET_WM_ICON_NAME get the UTF-8 title too, which SDL leaves as it was when a new title
// cannot be put in the C locale's text.
void setLegacyTitle(SDL_Window* window, const char* titleUtf8);

// Is the window on an X screen whose window manager answers _NET_WM_STATE_FULLSCREEN? With
// none, a request for full screen goes unanswered and the window must take the screen itself.
bool managerDoesFullScreen(SDL_Window* window);

// Does a window manager of the extended hints run on the window's X screen? Outside X, true:
// the desktop manages the window.
bool haveWindowManager(SDL_Window* window);

} // namespace platform::sdl
