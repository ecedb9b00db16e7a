#pragma once
// The mouse as a DOS mouse driver presents it: reset, show and hide the cursor with a
// visibility counter, and the position (640 x 480 screen pixels) with the button bits.

#include <cstdint>

namespace platform {

inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// --- for the program (driver functions 0 to 3) -------------------------------------------

// Function 0: reset. Returns the driver's status word, 0xFFFF (all bits set) when a mouse
// is installed, 0 when none is; leaves the cursor hidden (counter -1).
std::uint16_t mouseReset();
// Function 1: show, the counter goes up but never above 0; the cursor shows at 0.
void mouseShowCursor();
// Function 2: hide, the counter goes down.
void mouseHideCursor();
// Function 3: position and button bits (1 left, 2 right, 4 middle). Button changes are
// reported in the order they happened, one change a call, so that a press and release
// that both came between two calls still show as down once and then up.
void mouseGetState(int& x, int& y, int& buttons);

int mouseCursorCounter();
bool mouseCursorShown();

// --- for hosts --------------------------------------------------------------------------

void setMousePresent(bool present);
// The pointer moved to (x, y), already in screen pixels; clamped to the screen.
void mouseMoved(int x, int y);
// The buttons changed to `buttons` with the pointer at (x, y). While the cursor is hidden
// the program is not polling the mouse (a dialog is up): the change is not queued.
void mouseButtonsChanged(int buttons, int x, int y);
// Forgets queued changes and releases every button (a new run, or the window closing).
void resetMouseInput();

} // namespace platform
