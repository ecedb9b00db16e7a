#include "platform/web/web_keymap.h"

#include "platform/draw/cp866.h"

namespace platform::web {

namespace {

struct CodeRow {
    std::string_view code;
    SDL_Scancode scancode;
};

// The keys whose KeyboardEvent.code is not a letter, digit, function or keypad digit name.
// On ISO keyboards the key left of Enter is also "Backslash".
constexpr CodeRow kCodeRows[] = {
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"AltLeft", SDL_SCANCODE_LALT}, // no keystroke of their own; letting go ends an Alt code
    {"AltRight", SDL_SCANCODE_RALT},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Enter", SDL_SCANCODE_RETURN},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"Space", SDL_SCANCODE_SPACE},
    {"Home", SDL_SCANCODE_HOME},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"End", SDL_SCANCODE_END},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
};

// The number after `prefix` in `code` ("F10" -> 10), or -1.
int numberAfter(std::string_view code, std::string_view prefix) {
    if (!code.starts_with(prefix) || code.size() == prefix.size() ||
        code.size() > prefix.size() + 2)
        return -1;
    int n = 0;
    for (char c : code.substr(prefix.size())) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// One code point of code page 866, the whole of `key`: a key that types a character.
bool typesCharacter(std::string_view key) {
    if (key.empty())
        return false;
    std::size_t pos = 0;
    char32_t c = cp866::decodeUtf8(key, pos);
    return pos == key.size() && c >= 0x20 && cp866::fromUnicode(c) >= 0;
}

// The browser's own shortcuts that mean nothing on the editor's main screen (the keystrokes
// they give name no command there): they keep doing what the browser does. Tab moves the
// focus between the page's controls and the screen.
struct ShortcutRow {
    std::string_view code;
    enum : std::uint8_t { Any, Ctrl, Alt } with;
};
constexpr ShortcutRow kBrowserShortcuts[] = {
    {"Tab", ShortcutRow::Any},             // to the page's controls and back
    {"F5", ShortcutRow::Any},              // reload
    {"F6", ShortcutRow::Any},              // the address bar
    {"KeyR", ShortcutRow::Ctrl},           // reload
    {"KeyC", ShortcutRow::Ctrl},           // copy: the page's copy event (web_host.h)
    {"KeyV", ShortcutRow::Ctrl},           // paste: the page's paste event
    {"KeyF", ShortcutRow::Ctrl},           // find
    {"KeyG", ShortcutRow::Ctrl},           // find again
    {"KeyP", ShortcutRow::Ctrl},           // print
    {"KeyL", ShortcutRow::Ctrl},           // the address bar
    {"Equal", ShortcutRow::Ctrl},          // zoom in (Ctrl with + on most layouts)
    {"Minus", ShortcutRow::Ctrl},          // zoom out
    {"Digit0", ShortcutRow::Ctrl},         // zoom reset
    {"NumpadAdd", ShortcutRow::Ctrl},      // zoom in
    {"NumpadSubtract", ShortcutRow::Ctrl}, // zoom out
    {"Numpad0", ShortcutRow::Ctrl},        // zoom reset
    {"ArrowLeft", ShortcutRow::Alt},       // back
    {"ArrowRight", ShortcutRow::Alt},      // forward
    {"Home", ShortcutRow::Alt},            // home page
    {"KeyD", ShortcutRow::Alt},            // the address bar
};

// The keys with Ctrl or Alt (one of them: both together are AltGr, which types) that the
// editor has a meaning for: Ctrl+S saves, Ctrl+Z undoes (with Shift redoes), Ctrl+Y redoes,
// Ctrl+F8 and Ctrl+F9 open the submenus, Alt with the keypad's digits types a character by
// its code. Every other such key is left to the browser, whose shortcut it may be.
constexpr ShortcutRow kEditorChords[] = {
    {"KeyS", ShortcutRow::Ctrl},   {"KeyZ", ShortcutRow::Ctrl},   {"KeyY", ShortcutRow::Ctrl},
    {"F8", ShortcutRow::Ctrl},     {"F9", ShortcutRow::Ctrl},     {"Numpad0", ShortcutRow::Alt},
    {"Numpad1", ShortcutRow::Alt}, {"Numpad2", ShortcutRow::Alt}, {"Numpad3", ShortcutRow::Alt},
    {"Numpad4", ShortcutRow::Alt}, {"Numpad5", ShortcutRow::Alt}, {"Numpad6", ShortcutRow::Alt},
    {"Numpad7", ShortcutRow::Alt}, {"Numpad8", ShortcutRow::Alt}, {"Numpad9", ShortcutRow::Alt},
};

bool editorTakesChord(const BrowserKey& press) {
    if (press.ctrl == press.alt)
        return true; // neither, or AltGr
    for (const ShortcutRow& row : kEditorChords)
        if (row.code == press.code && (row.with == ShortcutRow::Ctrl) == press.ctrl)
            return true;
    return false;
}

bool browserKeeps(const BrowserKey& press) {
    for (const ShortcutRow& row : kBrowserShortcuts) {
        if (row.code != press.code)
            continue;
        // Ctrl and Alt together are AltGr on many layouts, which types characters.
        switch (row.with) {
        case ShortcutRow::Any:
            return true; // with any modifier: Shift+Tab, Ctrl+F5 alike
        case ShortcutRow::Ctrl:
            return press.ctrl && !press.alt;
        case ShortcutRow::Alt:
            return press.alt && !press.ctrl;
        }
    }
    return false;
}

} // namespace

SDL_Scancode scancodeOf(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return SDL_Scancode(SDL_SCANCODE_A + (code[3] - 'A'));
    if (int d = numberAfter(code, "Digit"); d >= 0 && d <= 9)
        return d == 0 ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + d - 1);
    if (int d = numberAfter(code, "Numpad"); d >= 0 && d <= 9)
        return d == 0 ? SDL_SCANCODE_KP_0 : SDL_Scancode(SDL_SCANCODE_KP_1 + d - 1);
    if (int f = numberAfter(code, "F"); f >= 1 && f <= 12)
        return SDL_Scancode(SDL_SCANCODE_F1 + f - 1);
    for (const CodeRow& row : kCodeRows)
        if (row.code == code)
            return row.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

namespace {

std::uint16_t modifiersOf(const BrowserKey& press) {
    std::uint16_t modifiers = 0;
    if (press.shift)
        modifiers |= KMOD_SHIFT;
    if (press.ctrl)
        modifiers |= KMOD_CTRL;
    if (press.alt)
        modifiers |= KMOD_ALT;
    return modifiers;
}

} // namespace

BrowserKeyResult BrowserKeys::keyUp(const BrowserKey& release) {
    BrowserKeyResult result;
    const pc_keyboard::KeyPress keyPress =
        translator_.keyUp(scancodeOf(release.code), modifiersOf(release));
    if (keyPress.keystroke != 0) {
        result.keystrokes.push_back(keyPress.keystroke);
        result.handled = true;
    }
    return result;
}

BrowserKeyResult BrowserKeys::keyDown(const BrowserKey& press) {
    BrowserKeyResult result;
    const SDL_Scancode scancode = scancodeOf(press.code);
    const pc_keyboard::PcKey pc = pc_keyboard::pcKey(scancode);
    const bool text = typesCharacter(press.key);
    // F11 stays the browser's (full screen), F12 and keys the PC lacks too, the browser's
    // shortcuts above, and every key with Ctrl or Alt the editor has no meaning for. A key with no
    // code of its own that types a character (on-screen keyboards, IMEs) is typed text.
    if (pc.kind == pc_keyboard::KeyKind::FullScreen ||
        (pc.kind == pc_keyboard::KeyKind::None && !text) || browserKeeps(press) ||
        !editorTakesChord(press))
        return result;
    result.handled = true;

    std::uint16_t modifiers = modifiersOf(press);
    // The page is not told the NumLock state, but the browser has applied it: a keypad key
    // typed its digit or it did not. Shift turns NumLock around, as the window's rule knows.
    if (pc.kind == pc_keyboard::KeyKind::Keypad && text != press.shift)
        modifiers |= KMOD_NUM;

    pc_keyboard::KeyPress keyPress = translator_.keyDown(scancode, modifiers);
    if (keyPress.keystroke != 0) {
        result.keystrokes.push_back(keyPress.keystroke);
        result.shiftFlags = keyPress.shiftFlags;
    }
    // The text comes with the press here; a text key that typed nothing the code page has
    // is let go, so that it is not remembered for a later character.
    for (std::uint16_t keystroke : translator_.textInput(text ? press.key : std::string_view{}))
        result.keystrokes.push_back(keystroke);
    return result;
}

} // namespace platform::web
