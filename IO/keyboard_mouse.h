#pragma once
// Non-blocking keyboard and mouse access for the polling loop, and the cursor hiding that
// every drawing routine wraps around its drawing.

#include <cstdint>

#include "IO/event_codes.h"

// The mouse state of the last poll; `key` is one of the button state codes below.
struct CMouse {
    std::int16_t x;
    std::int16_t y;
    std::int16_t key;
};

// Button state codes: the event codes of the mouse states.
inline constexpr std::int16_t kMouseLeft = kEventLeftDown;     // left, with or without others
inline constexpr std::int16_t kMouseRight = kEventRightDown;   // right, without left
inline constexpr std::int16_t kMouseMiddle = kEventMiddleDown; // middle only
inline constexpr std::int16_t kMouseNone = kEventNoButton;     // none

extern CMouse mo;

// 0 when no key is waiting; else removes the keystroke and returns its character code, or
// its scan code when the character code is 0.
std::int16_t getKey();
// The same keystroke whole, for keys that getKey's value cannot tell apart (Del and 'S'
// both give 83): its 16-bit value (0 when none was waiting) and whether Shift was held.
struct CKeystroke {
    std::uint16_t value;
    bool shifted;
};
CKeystroke getKeystroke();
// What getKey returns for the keystroke `value`.
std::int16_t keyCode(std::uint16_t value);
// Resets the mouse driver: non-zero when a mouse is installed. The cursor is left hidden.
std::int16_t initMouse();
void showMouse();
void hideMouse();
// Stores the position and the classified button state in `mo`.
void getMouseState();
