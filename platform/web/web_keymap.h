#pragma once
// The keyboard of the web page: a browser key press (KeyboardEvent.code, the physical key, and
// KeyboardEvent.key, what the layout types) turned into BIOS keystrokes by the window's own
// rule (pc_keyboard.h). KeyboardEvent.code names the USB keyboard usages, which are also SDL's
// key numbers, so the page looks its keys up in the window's table by that number: command
// keys by position, characters by the typed text through code page 866, Russian layouts
// included.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc_keyboard/pc_keyboard.h"

namespace platform::web {

// SDL's number (the USB usage) of the key KeyboardEvent.code names; UNKNOWN for others.
SDL_Scancode scancodeOf(std::string_view code);

struct BrowserKey {
    std::string_view code; // KeyboardEvent.code: "KeyA", "F1", "Numpad7", ...
    std::string_view key;  // KeyboardEvent.key, UTF-8: "a", "ф", "Enter", "Home", ...
    bool shift = false, ctrl = false, alt = false;
};

struct BrowserKeyResult {
    std::vector<std::uint16_t> keystrokes;
    // The BIOS's flags of the modifiers held (keyboard.h), which go with the first keystroke
    // when it is the key's own rather than typed text, as the window's host passes them: they
    // tell Ctrl+Shift+Z from Ctrl+Z. 0 otherwise.
    std::uint8_t shiftFlags = 0;
    bool handled = false; // the page keeps the key from the browser (no default action)
};

// Follows the key presses of the page in order, as the window's translator follows SDL's.
class BrowserKeys {
  public:
    BrowserKeyResult keyDown(const BrowserKey& press);
    // A key let go (the flags those still held): Alt let go ends an Alt code.
    BrowserKeyResult keyUp(const BrowserKey& release);

  private:
    pc_keyboard::KeyTranslator translator_;
};

} // namespace platform::web
