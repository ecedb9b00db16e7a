#pragma once
// The PC keyboard: physical keys, numbered as SDL and the browser's USB usages number them, as
// PC scan codes (set 1), and the rule that turns key presses and typed text into BIOS
// keystrokes. The window and the web page both take their keys through it. Keys are taken by
// their position, not by the symbol the desktop layout gives them, so that the function and
// cursor keys and the Ctrl and Alt combinations are the same on every layout, while the
// characters typed come from the layout (a Russian layout types Cyrillic).

#include <cstdint>
#include <string_view>
#include <vector>

#include <SDL_keycode.h>

namespace platform::pc_keyboard {

enum class KeyKind : std::uint8_t {
    None,       // gives no keystroke (modifiers, F12, keys the PC keyboard lacks)
    Command,    // gives no text: Esc, Enter, Backspace, Tab, F1-F10, the grey cursor keys
    Text,       // types a character of the layout
    Keypad,     // the keypad's digits and point: text with NumLock, cursor keys without
    FullScreen, // F11: the window goes full screen and back
};

struct PcKey {
    std::uint8_t scan = 0;
    KeyKind kind = KeyKind::None;
};

// The PC key at SDL's physical key `code`.
PcKey pcKey(SDL_Scancode code);

// What one key press asks of the window.
struct KeyPress {
    std::uint16_t keystroke = 0; // 0: none
    bool toggleFullScreen = false;
    std::uint8_t shiftFlags = 0; // the BIOS's flags for the modifiers held (keyboard.h)
};

// Follows the keyboard events of the window in order. A key that types text gives its
// keystroke only when the text arrives (SDL reports the press first, then the text), so the
// press is remembered until then; with Ctrl or Alt held the press gives the BIOS keystroke at
// once and the text that may follow it is dropped.
//
// As the PC's BIOS did, Alt held while digits are typed on the keypad (by the keys, whatever
// NumLock says) types the character of that decimal code, mod 256, once Alt is let go:
// Alt+2+5+5 and Alt+0+2+5+5 type code 255. Any other key on the way forgets the digits; Alt
// let go with none, or with the code 0, types nothing. AltGr (KMOD_MODE: the right Alt of a
// layout with a third level, as the host tells it) is no Alt: the key types its character.
class KeyTranslator {
  public:
    KeyPress keyDown(SDL_Scancode code, std::uint16_t modifiers);
    // A key let go, `modifiers` those still held: the end of an Alt code.
    KeyPress keyUp(SDL_Scancode code, std::uint16_t modifiers);
    // Keystrokes for UTF-8 `text`: one a character of code page 866, the others dropped.
    std::vector<std::uint16_t> textInput(std::string_view text);

  private:
    enum class Pending : std::uint8_t { Nothing, Text, DropText };
    Pending pending_ = Pending::Nothing;
    std::uint8_t pendingScan_ = 0;
    bool altDigits_ = false; // keypad digits typed with Alt held, adding up to altCode_
    std::uint8_t altCode_ = 0;
};

} // namespace platform::pc_keyboard
