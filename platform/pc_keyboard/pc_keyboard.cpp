#include "platform/pc_keyboard/pc_keyboard.h"

#include <array>
#include <utility>

#include "platform/devices/keyboard.h"
#include "platform/draw/cp866.h"

namespace platform::pc_keyboard {

namespace {

struct KeyRow {
    SDL_Scancode code;
    std::uint8_t scan;
    KeyKind kind;
};

constexpr auto C = KeyKind::Command, T = KeyKind::Text, K = KeyKind::Keypad;

// PC/AT keyboard scan codes, set 1. The grey cursor block, keypad Enter and keypad '/' send
// an E0 prefix before the code of their keypad twin; the standard BIOS keyboard service drops
// the prefix, so they share the twin's code here. Keys missing from this table give nothing.
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, C},
    {SDL_SCANCODE_1, 0x02, T},
    {SDL_SCANCODE_2, 0x03, T},
    {SDL_SCANCODE_3, 0x04, T},
    {SDL_SCANCODE_4, 0x05, T},
    {SDL_SCANCODE_5, 0x06, T},
    {SDL_SCANCODE_6, 0x07, T},
    {SDL_SCANCODE_7, 0x08, T},
    {SDL_SCANCODE_8, 0x09, T},
    {SDL_SCANCODE_9, 0x0A, T},
    {SDL_SCANCODE_0, 0x0B, T},
    {SDL_SCANCODE_MINUS, 0x0C, T},
    {SDL_SCANCODE_EQUALS, 0x0D, T},
    {SDL_SCANCODE_BACKSPACE, 0x0E, C},
    {SDL_SCANCODE_TAB, 0x0F, C},
    {SDL_SCANCODE_Q, 0x10, T},
    {SDL_SCANCODE_W, 0x11, T},
    {SDL_SCANCODE_E, 0x12, T},
    {SDL_SCANCODE_R, 0x13, T},
    {SDL_SCANCODE_T, 0x14, T},
    {SDL_SCANCODE_Y, 0x15, T},
    {SDL_SCANCODE_U, 0x16, T},
    {SDL_SCANCODE_I, 0x17, T},
    {SDL_SCANCODE_O, 0x18, T},
    {SDL_SCANCODE_P, 0x19, T},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, T},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, T},
    {SDL_SCANCODE_RETURN, 0x1C, C},
    {SDL_SCANCODE_KP_ENTER, 0x1C, C},
    {SDL_SCANCODE_A, 0x1E, T},
    {SDL_SCANCODE_S, 0x1F, T},
    {SDL_SCANCODE_D, 0x20, T},
    {SDL_SCANCODE_F, 0x21, T},
    {SDL_SCANCODE_G, 0x22, T},
    {SDL_SCANCODE_H, 0x23, T},
    {SDL_SCANCODE_J, 0x24, T},
    {SDL_SCANCODE_K, 0x25, T},
    {SDL_SCANCODE_L, 0x26, T},
    {SDL_SCANCODE_SEMICOLON, 0x27, T},
    {SDL_SCANCODE_APOSTROPHE, 0x28, T},
    {SDL_SCANCODE_GRAVE, 0x29, T},
    {SDL_SCANCODE_BACKSLASH, 0x2B, T},
    {SDL_SCANCODE_NONUSHASH, 0x2B, T}, // the ISO key left of Enter sits where '\' does
    {SDL_SCANCODE_Z, 0x2C, T},
    {SDL_SCANCODE_X, 0x2D, T},
    {SDL_SCANCODE_C, 0x2E, T},
    {SDL_SCANCODE_V, 0x2F, T},
    {SDL_SCANCODE_B, 0x30, T},
    {SDL_SCANCODE_N, 0x31, T},
    {SDL_SCANCODE_M, 0x32, T},
    {SDL_SCANCODE_COMMA, 0x33, T},
    {SDL_SCANCODE_PERIOD, 0x34, T},
    {SDL_SCANCODE_SLASH, 0x35, T},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, T},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, T},
    {SDL_SCANCODE_SPACE, 0x39, T},
    {SDL_SCANCODE_F1, 0x3B, C},
    {SDL_SCANCODE_F2, 0x3C, C},
    {SDL_SCANCODE_F3, 0x3D, C},
    {SDL_SCANCODE_F4, 0x3E, C},
    {SDL_SCANCODE_F5, 0x3F, C},
    {SDL_SCANCODE_F6, 0x40, C},
    {SDL_SCANCODE_F7, 0x41, C},
    {SDL_SCANCODE_F8, 0x42, C},
    {SDL_SCANCODE_F9, 0x43, C},
    {SDL_SCANCODE_F10, 0x44, C},
    {SDL_SCANCODE_KP_7, 0x47, K},
    {SDL_SCANCODE_HOME, 0x47, C},
    {SDL_SCANCODE_KP_8, 0x48, K},
    {SDL_SCANCODE_UP, 0x48, C},
    {SDL_SCANCODE_KP_9, 0x49, K},
    {SDL_SCANCODE_PAGEUP, 0x49, C},
    {SDL_SCANCODE_KP_MINUS, 0x4A, T},
    {SDL_SCANCODE_KP_4, 0x4B, K},
    {SDL_SCANCODE_LEFT, 0x4B, C},
    {SDL_SCANCODE_KP_5, 0x4C, K},
    {SDL_SCANCODE_KP_6, 0x4D, K},
    {SDL_SCANCODE_RIGHT, 0x4D, C},
    {SDL_SCANCODE_KP_PLUS, 0x4E, T},
    {SDL_SCANCODE_KP_1, 0x4F, K},
    {SDL_SCANCODE_END, 0x4F, C},
    {SDL_SCANCODE_KP_2, 0x50, K},
    {SDL_SCANCODE_DOWN, 0x50, C},
    {SDL_SCANCODE_KP_3, 0x51, K},
    {SDL_SCANCODE_PAGEDOWN, 0x51, C},
    {SDL_SCANCODE_KP_0, 0x52, K},
    {SDL_SCANCODE_INSERT, 0x52, C},
    {SDL_SCANCODE_KP_PERIOD, 0x53, K},
    {SDL_SCANCODE_DELETE, 0x53, C},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, T}, // the extra key of ISO keyboards, left of Z
    {SDL_SCANCODE_F11, 0x57, KeyKind::FullScreen},
};

constexpr auto kByScancode = [] {
    std::array<PcKey, SDL_NUM_SCANCODES> table{};
    for (const KeyRow& row : kKeyRows)
        table[row.code] = PcKey{row.scan, row.kind};
    return table;
}();

Modifier biosModifier(std::uint16_t modifiers) {
    if (modifiers & KMOD_CTRL)
        return Modifier::Ctrl;
    if (modifiers & KMOD_ALT)
        return Modifier::Alt;
    if (modifiers & KMOD_SHIFT)
        return Modifier::Shift;
    return Modifier::None;
}

std::uint8_t biosShiftFlags(std::uint16_t modifiers) {
    std::uint8_t flags = 0;
    if (modifiers & KMOD_RSHIFT)
        flags |= shift_flags::RightShift;
    if (modifiers & KMOD_LSHIFT)
        flags |= shift_flags::LeftShift;
    if (modifiers & KMOD_CTRL)
        flags |= shift_flags::Ctrl;
    if (modifiers & KMOD_ALT)
        flags |= shift_flags::Alt;
    return flags;
}

// The digit of a keypad digit key, -1 for other keys.
int keypadDigit(SDL_Scancode code) {
    if (code == SDL_SCANCODE_KP_0)
        return 0;
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return 1 + (code - SDL_SCANCODE_KP_1);
    return -1;
}

bool isAlt(SDL_Scancode code) {
    return code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT;
}

} // namespace

PcKey pcKey(SDL_Scancode code) {
    if (code < 0 || code >= SDL_NUM_SCANCODES)
        return {};
    return kByScancode[code];
}

KeyPress KeyTranslator::keyDown(SDL_Scancode code, std::uint16_t modifiers) {
    PcKey key = pcKey(code);
    const bool altAlone = (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_CTRL) == 0;
    if (const int digit = keypadDigit(code); digit >= 0 && altAlone) {
        // The BIOS adds the digit into one byte: ten times the code so far, plus the digit.
        altCode_ = std::uint8_t((altDigits_ ? altCode_ : 0) * 10 + digit);
        altDigits_ = true;
        pending_ = Pending::DropText;
        return {};
    }
    if (key.kind != KeyKind::None)
        altDigits_ = false;
    bool ctrlOrAlt = (modifiers & (KMOD_CTRL | KMOD_ALT)) != 0;
    bool typesText = key.kind == KeyKind::Text;
    if (key.kind == KeyKind::Keypad) {
        // Shift turns NumLock around for the keypad, on the PC as on the desktop.
        bool numLock = (modifiers & KMOD_NUM) != 0, shift = (modifiers & KMOD_SHIFT) != 0;
        typesText = numLock != shift;
    }

    switch (key.kind) {
    case KeyKind::None:
        // A modifier on its own leaves a remembered key to the text it is about to type.
        return {};
    case KeyKind::FullScreen:
        pending_ = Pending::Nothing;
        return {0, true};
    default:
        break;
    }

    if (typesText && !ctrlOrAlt) {
        pending_ = Pending::Text;
        pendingScan_ = key.scan;
        return {};
    }
    // The Ctrl or Alt combination of a text key is a keystroke of its own; what the desktop
    // makes of it as text (Alt+A types "a" on many) is not typed.
    pending_ = typesText ? Pending::DropText : Pending::Nothing;
    Modifier modifier = biosModifier(modifiers);
    if (key.kind == KeyKind::Keypad && modifier == Modifier::Shift)
        modifier = Modifier::None; // Shift made it a cursor key, not a shifted one
    return {biosKeystroke(key.scan, modifier), false, biosShiftFlags(modifiers)};
}

KeyPress KeyTranslator::keyUp(SDL_Scancode code, std::uint16_t modifiers) {
    if (!isAlt(code) || (modifiers & KMOD_ALT) != 0 || !altDigits_)
        return {};
    altDigits_ = false;
    // The keystroke of a typed character without a key of its own: scan code 0.
    return {altCode_, false, biosShiftFlags(modifiers)};
}

std::vector<std::uint16_t> KeyTranslator::textInput(std::string_view text) {
    std::vector<std::uint16_t> keystrokes;
    Pending pending = std::exchange(pending_, Pending::Nothing);
    if (pending == Pending::DropText)
        return keystrokes;
    std::uint16_t scan = pending == Pending::Text ? pendingScan_ : 0;
    for (char byte : cp866::fromUtf8(text))
        keystrokes.push_back(std::uint16_t(scan << 8 | std::uint8_t(byte)));
    return keystrokes;
}

} // namespace platform::pc_keyboard
