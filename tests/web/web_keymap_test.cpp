// The web page's keyboard: browser key presses (KeyboardEvent.code and .key) as the BIOS
// keystrokes the program reads, the same the window gives for the same keys.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices/keyboard.h"
#include "platform/web/web_keymap.h"

namespace {

using platform::web::BrowserKey;
using platform::web::BrowserKeys;

// Filled by position in the tables below, so the order of the fields matters: {"KeyS", "s", false,
// true} is S with Ctrl, and a fifth value would be Alt. Flags left out are false.
struct Press {
    // The physical key, the same on every layout; empty for a character that came from no key,
    // whose keystroke then has scan code 0, as in 0x00A6.
    const char* code;
    // What the layout and locks made of the key. There is no NumLock flag, so this alone tells its
    // state: Numpad7 with "7" expects 0x4737, with "Home" 0x4700.
    const char* key;
    bool shift = false, ctrl = false, alt = false;
    // Chooses keyUp over keyDown in the test. An Alt code needs it, since its character is
    // expected once Alt is let go.
    bool released = false; // a keyup, its flags those still held
};

// One run of presses on one keyboard state, with all it should yield.
struct Case {
    const char* name;
    std::vector<Press> presses;
    // Scan code in the high byte, character in the low one: 0x1E61 is the A key (0x1E) with "a"
    // (0x61). The keystrokes of all the presses stand here joined, not split by press.
    std::vector<std::uint16_t> keystrokes;
    // False goes with keys left to the browser. Earlier presses of a case are not checked for it.
    bool handled = true; // of the last press
};

// The name alone in test listings.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Russian characters are expected in code page 866: "а" on KeyF is 0x21A0. An Alt code gives its
// number as the character with scan code 0: 6 then 5 is 65, 0x0041; 2, 5, 5 is 0x00FF.
const Case kCases[] = {
    {"letter", {{"KeyA", "a"}}, {0x1E61}},
    {"capital letter", {{"KeyA", "A", true}}, {0x1E41}},
    {"Russian layout", {{"KeyF", "а"}, {"Comma", "Б", true}}, {0x21A0, 0x3381}},
    {"Russian yo", {{"Backquote", "ё"}}, {0x29F1}},
    {"shifted digit", {{"Digit1", "!", true}}, {0x0221}},
    {"space", {{"Space", " "}}, {0x3920}},
    {"function keys", {{"F1", "F1"}, {"F10", "F10"}, {"F1", "F1", true}}, {0x3B00, 0x4400, 0x5400}},
    {"Esc, Enter and keypad Enter",
     {{"Escape", "Escape"}, {"Enter", "Enter"}, {"NumpadEnter", "Enter"}},
     {0x011B, 0x1C0D, 0x1C0D}},
    {"cursor keys",
     {{"Insert", "Insert"}, {"Home", "Home"}, {"ArrowLeft", "ArrowLeft"}, {"End", "End"}},
     {0x5200, 0x4700, 0x4B00, 0x4F00}},
    {"keypad with NumLock", {{"Numpad7", "7"}, {"NumpadDecimal", "."}}, {0x4737, 0x532E}},
    {"keypad without NumLock", {{"Numpad7", "Home"}}, {0x4700}},
    {"keypad with NumLock and Shift", {{"Numpad7", "Home", true}}, {0x4700}},
    {"Ctrl+S saves", {{"KeyS", "s", false, true}}, {0x1F13}},
    {"Ctrl+Z and Ctrl+Y",
     {{"KeyZ", "z", false, true}, {"KeyY", "y", false, true}},
     {0x2C1A, 0x1519}},
    {"Ctrl+F9 and Ctrl+F8",
     {{"F9", "F9", false, true}, {"F8", "F8", false, true}},
     {0x6600, 0x6500}},
    {"Ctrl with a letter the editor has no meaning for", {{"KeyJ", "j", false, true}}, {}, false},
    {"Ctrl+D is the browser's (a bookmark)", {{"KeyD", "d", false, true}}, {}, false},
    {"Ctrl+H is the browser's (the history)", {{"KeyH", "h", false, true}}, {}, false},
    {"Alt with a letter is the browser's (its menus)",
     {{"KeyF", "f", false, false, true}},
     {},
     false},
    {"Ctrl with a cursor key is the browser's", {{"Home", "Home", false, true}}, {}, false},
    {"character without a key", {{"", "ж"}}, {0x00A6}},
    {"character outside the code page, then one without a key",
     {{"KeyE", "€"}, {"", "ж"}},
     {0x00A6}},
    {"F11 is the browser's", {{"F11", "F11"}}, {}, false},
    {"F12 is the browser's", {{"F12", "F12"}}, {}, false},
    {"a key the PC lacks", {{"AudioVolumeUp", "AudioVolumeUp"}}, {}, false},
    {"a modifier alone", {{"ShiftLeft", "Shift", true}}, {}, false},
    {"Tab moves the focus", {{"Tab", "Tab"}}, {}, false},
    {"Shift+Tab moves it back", {{"Tab", "Tab", true}}, {}, false},
    {"F5 reloads", {{"F5", "F5"}}, {}, false},
    {"Ctrl+R reloads", {{"KeyR", "r", false, true}}, {}, false},
    {"Ctrl+F finds, on a Russian layout too", {{"KeyF", "а", false, true}}, {}, false},
    {"Ctrl+P prints", {{"KeyP", "p", false, true}}, {}, false},
    {"Ctrl+C copies through the browser's event", {{"KeyC", "c", false, true}}, {}, false},
    {"Ctrl+V pastes through the browser's event, on a Russian layout too",
     {{"KeyV", "м", false, true}},
     {},
     false},
    {"Ctrl+L goes to the address bar", {{"KeyL", "l", false, true}}, {}, false},
    {"Ctrl with + zooms in", {{"Equal", "+", true, true}}, {}, false},
    {"Ctrl with - zooms out", {{"Minus", "-", false, true}}, {}, false},
    {"Ctrl+0 resets the zoom", {{"Digit0", "0", false, true}}, {}, false},
    {"Alt+Left goes back", {{"ArrowLeft", "ArrowLeft", false, false, true}}, {}, false},
    {"R without Ctrl is typed", {{"KeyR", "r"}}, {0x1372}},
    {"AltGr (Ctrl and Alt) with a key is no browser shortcut",
     {{"KeyF", "f", false, true, true}},
     {0x2106}},
    {"the plain cursor key stays the editor's", {{"ArrowLeft", "ArrowLeft"}}, {0x4B00}},
    // Alt held while a code is typed on the keypad: its character once Alt is let go.
    {"Alt code",
     {{"AltLeft", "Alt", false, false, true},
      {"Numpad6", "6", false, false, true},
      {"Numpad5", "5", false, false, true},
      {"AltLeft", "Alt", false, false, false, true}},
     {0x0041}},
    {"Alt code without NumLock",
     {{"AltRight", "Alt", false, false, true},
      {"Numpad2", "ArrowDown", false, false, true},
      {"Numpad5", "Clear", false, false, true},
      {"Numpad5", "Clear", false, false, true},
      {"AltRight", "Alt", false, false, false, true}},
     {0x00FF}},
    {"Alt let go without a code", {{"AltLeft", "Alt", false, false, false, true}}, {}, false},
};

// The instantiated suite is listed as Presses/BrowserKeysTest, so the plain TEST below can use the
// same name without two fixtures meeting in one suite.
class BrowserKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(BrowserKeysTest, GivesTheWindowsKeystrokes) {
    const Case& c = GetParam();
    // One object for the whole case, because an Alt code builds up over several presses; a new one
    // for each case, so that no digits or held keys carry over.
    BrowserKeys keys;
    std::vector<std::uint16_t> got;
    bool handled = false;
    for (const Press& p : c.presses) {
        const BrowserKey key{p.code, p.key, p.shift, p.ctrl, p.alt};
        platform::web::BrowserKeyResult result = p.released ? keys.keyUp(key) : keys.keyDown(key);
        // Appended even when empty, so a press that gives nothing leaves no trace in the
        // comparison.
        got.insert(got.end(), result.keystrokes.begin(), result.keystrokes.end());
        handled = result.handled;
    }
    EXPECT_EQ(got, c.keystrokes);
    EXPECT_EQ(handled, c.handled);
}

// Tests are numbered by row, so a row put in the middle renumbers those after it; new rows at the
// end keep the numbers.
INSTANTIATE_TEST_SUITE_P(Presses, BrowserKeysTest, ::testing::ValuesIn(kCases));

// The modifiers held go with the key's own keystroke, as the window passes them (Ctrl+Shift+Z
// redoes, Ctrl+Z undoes); typed text goes without them.
TEST(BrowserKeysTest, PassesTheModifiersHeld) {
    namespace flags = platform::shift_flags;
    // Only keyDown is called here, so the press's released flag has no effect.
    struct FlagCase {
        Press press;
        std::uint8_t shiftFlags;
    };
    // Shift with A expects 0, since the capital already shows it, while Shift with F1 keeps its
    // flag, there being no character to carry it.
    const FlagCase cases[] = {
        {{"KeyZ", "Z", true, true}, flags::Shift | flags::Ctrl},
        {{"KeyZ", "z", false, true}, flags::Ctrl},
        {{"KeyY", "y", false, true}, flags::Ctrl},
        {{"F1", "F1", true}, flags::Shift},
        {{"KeyA", "A", true}, 0},
    };
    for (const FlagCase& c : cases) {
        BrowserKeys keys;
        const platform::web::BrowserKeyResult result = keys.keyDown(
            BrowserKey{c.press.code, c.press.key, c.press.shift, c.press.ctrl, c.press.alt});
        // Without this, a press that gave no keystroke could pass the row that expects no flags.
        EXPECT_EQ(result.keystrokes.size(), 1u) << c.press.code;
        // The key is printed too, because KeyZ stands in two rows and the code alone would not
        // tell them apart.
        EXPECT_EQ(result.shiftFlags, c.shiftFlags) << c.press.code << " " << c.press.key;
    }
}

} // namespace
