// The window's keyboard: SDL's key and text events as the BIOS keystrokes the program reads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc_keyboard/pc_keyboard.h"

namespace {

using platform::pc_keyboard::KeyKind;
using platform::pc_keyboard::KeyTranslator;
using platform::pc_keyboard::pcKey;

// One SDL event: a key press (text empty) or the text that followed one.
struct Event {
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    std::uint16_t modifiers = KMOD_NONE;
    const char* text = nullptr;
    bool released = false;
};

Event down(SDL_Scancode code, std::uint16_t modifiers = KMOD_NONE) {
    return {code, modifiers, nullptr};
}
// A key let go; `modifiers` are those still held after it.
Event up(SDL_Scancode code, std::uint16_t modifiers = KMOD_NONE) {
    return {code, modifiers, nullptr, true};
}
Event text(const char* utf8) {
    return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, utf8};
}

// One scenario: the events go in order through a fresh translator, and the keystrokes are its
// whole expected output, so an empty list asserts that nothing is typed.
struct Case {
    // Also becomes the end of the generated test's name, so it has to be unique among the cases
    // and hold only characters GoogleTest accepts there, which rules out spaces and dashes.
    const char* name;
    std::vector<Event> events;
    // The scan code is in the high byte and the character in the low byte: 0x1E61 is scan code
    // 0x1E with 'a' (0x61). Keys without a character have a zero low byte, as F1 with 0x3B00.
    std::vector<std::uint16_t> keystrokes;
};

// The name alone in test listings.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::uint16_t> translate(const std::vector<Event>& events) {
    KeyTranslator keys;
    std::vector<std::uint16_t> out;
    for (const Event& e : events) {
        if (e.text) {
            for (std::uint16_t k : keys.textInput(e.text))
                out.push_back(k);
        } else if (e.released) {
            if (std::uint16_t k = keys.keyUp(e.code, e.modifiers).keystroke)
                out.push_back(k);
        } else if (std::uint16_t k = keys.keyDown(e.code, e.modifiers).keystroke) {
            out.push_back(k);
        }
    }
    return out;
}

class KeyTranslatorTest : public testing::TestWithParam<Case> {};

// Comparing whole vectors checks order and count too, so a character typed twice, once by the
// press and once by its text, fails the case.
TEST_P(KeyTranslatorTest, GivesTheBiosKeystrokes) {
    EXPECT_EQ(translate(GetParam().events), GetParam().keystrokes);
}

// The low byte of typed text is the CP866 code: "ф" on the A key gives 0x1EE4. Shift reverses
// NumLock on the keypad: key 4 gives 0x4B34 with either one alone, and 0x4B00 with both or
// neither. AltAThenA checks that swallowing text ends with the event it was meant for: the first
// "a" is dropped after 0x1E00, the second gives 0x1E61.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslatorTest,
    testing::Values(
        // Keys without text give their keystroke on the press; SDL sends no text for them.
        Case{"Esc", {down(SDL_SCANCODE_ESCAPE)}, {0x011B}},
        Case{"Enter", {down(SDL_SCANCODE_RETURN)}, {0x1C0D}},
        Case{"KeypadEnter", {down(SDL_SCANCODE_KP_ENTER)}, {0x1C0D}},
        Case{"Backspace", {down(SDL_SCANCODE_BACKSPACE)}, {0x0E08}},
        Case{"Tab", {down(SDL_SCANCODE_TAB)}, {0x0F09}},
        Case{"ShiftTab", {down(SDL_SCANCODE_TAB, KMOD_LSHIFT)}, {0x0F00}},
        Case{"F1", {down(SDL_SCANCODE_F1)}, {0x3B00}},
        Case{"F10", {down(SDL_SCANCODE_F10)}, {0x4400}},
        Case{"ShiftF1", {down(SDL_SCANCODE_F1, KMOD_RSHIFT)}, {0x5400}},
        Case{"CtrlF8", {down(SDL_SCANCODE_F8, KMOD_LCTRL)}, {0x6500}},
        Case{"CtrlF9", {down(SDL_SCANCODE_F9, KMOD_RCTRL)}, {0x6600}},
        Case{"Home", {down(SDL_SCANCODE_HOME)}, {0x4700}},
        Case{"Left", {down(SDL_SCANCODE_LEFT)}, {0x4B00}},
        Case{"Right", {down(SDL_SCANCODE_RIGHT)}, {0x4D00}},
        Case{"End", {down(SDL_SCANCODE_END)}, {0x4F00}},
        Case{"Insert", {down(SDL_SCANCODE_INSERT)}, {0x5200}},
        Case{"Delete", {down(SDL_SCANCODE_DELETE)}, {0x5300}},
        Case{"Repeat", {down(SDL_SCANCODE_RIGHT), down(SDL_SCANCODE_RIGHT)}, {0x4D00, 0x4D00}},
        // The keypad without NumLock is the cursor block, with the same codes as the grey keys.
        Case{"KeypadLeft", {down(SDL_SCANCODE_KP_4)}, {0x4B00}},
        Case{"KeypadHome", {down(SDL_SCANCODE_KP_7)}, {0x4700}},
        Case{"KeypadIns", {down(SDL_SCANCODE_KP_0)}, {0x5200}},
        Case{"KeypadFiveGivesNothing", {down(SDL_SCANCODE_KP_5)}, {}},
        Case{"KeypadDigitWithNumLock", {down(SDL_SCANCODE_KP_4, KMOD_NUM), text("4")}, {0x4B34}},
        Case{"KeypadShiftWithNumLock", {down(SDL_SCANCODE_KP_4, KMOD_NUM | KMOD_LSHIFT)}, {0x4B00}},
        Case{"KeypadShiftWithoutNumLock",
             {down(SDL_SCANCODE_KP_4, KMOD_LSHIFT), text("4")},
             {0x4B34}},
        Case{"CtrlKeypadLeft", {down(SDL_SCANCODE_KP_4, KMOD_LCTRL | KMOD_NUM)}, {0x7300}},
        Case{"KeypadMinus", {down(SDL_SCANCODE_KP_MINUS), text("-")}, {0x4A2D}},
        Case{"KeypadSlash", {down(SDL_SCANCODE_KP_DIVIDE), text("/")}, {0x352F}},
        // Text keys give the character the layout typed, with the physical key's scan code.
        Case{"LetterA", {down(SDL_SCANCODE_A), text("a")}, {0x1E61}},
        Case{"ShiftD", {down(SDL_SCANCODE_D, KMOD_LSHIFT), text("D")}, {0x2044}},
        Case{"RussianA", {down(SDL_SCANCODE_A), text("ф")}, {0x1EE4}},
        Case{"RussianCapitalYo", {down(SDL_SCANCODE_GRAVE, KMOD_LSHIFT), text("Ё")}, {0x29F0}},
        Case{"FrenchAOnTheQKey", {down(SDL_SCANCODE_Q), text("a")}, {0x1061}},
        Case{"Space", {down(SDL_SCANCODE_SPACE), text(" ")}, {0x3920}},
        Case{"Semicolon", {down(SDL_SCANCODE_SEMICOLON), text(";")}, {0x273B}},
        Case{"TextWithoutAKey", {text("ж")}, {0x00A6}},
        Case{"SeveralCharacters", {down(SDL_SCANCODE_A), text("фы")}, {0x1EE4, 0x1EEB}},
        Case{"TheKeyIsForgottenAfterItsText",
             {down(SDL_SCANCODE_A), text("a"), text("b")},
             {0x1E61, 0x0062}},
        Case{"ShiftAloneKeepsTheKey",
             {down(SDL_SCANCODE_A), down(SDL_SCANCODE_LSHIFT), text("a")},
             {0x1E61}},
        Case{"CharactersCp866LacksAreDropped",
             {down(SDL_SCANCODE_E), text("€"), down(SDL_SCANCODE_A), text("aé")},
             {0x1E61}},
        // With Ctrl or Alt a text key is a keystroke of its own, on any layout; the text the
        // desktop may send after it is not typed.
        Case{"CtrlA", {down(SDL_SCANCODE_A, KMOD_LCTRL)}, {0x1E01}},
        Case{"AltA", {down(SDL_SCANCODE_A, KMOD_LALT), text("a")}, {0x1E00}},
        Case{"AltAThenA",
             {down(SDL_SCANCODE_A, KMOD_LALT), text("a"), down(SDL_SCANCODE_A), text("a")},
             {0x1E00, 0x1E61}},
        Case{"CtrlWithoutTextDoesNotEatTheNextText",
             {down(SDL_SCANCODE_A, KMOD_LCTRL), down(SDL_SCANCODE_S), text("s")},
             {0x1E01, 0x1F73}},
        Case{"CtrlWinsOverAlt", {down(SDL_SCANCODE_F1, KMOD_LCTRL | KMOD_LALT)}, {0x5E00}},
        Case{"AltSemicolonGivesNothing", {down(SDL_SCANCODE_SEMICOLON, KMOD_RALT), text(";")}, {}},
        // Keys the standard keyboard service does not report.
        Case{"F11", {down(SDL_SCANCODE_F11)}, {}}, Case{"F12", {down(SDL_SCANCODE_F12)}, {}},
        Case{"PrintScreen", {down(SDL_SCANCODE_PRINTSCREEN)}, {}},
        Case{"OutOfRange", {down(SDL_NUM_SCANCODES)}, {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// translate() looks only at the keystroke, so the full-screen flag needs a test of its own.
TEST(KeyTranslator, F11TogglesFullScreenOnly) {
    KeyTranslator keys;
    auto press = keys.keyDown(SDL_SCANCODE_F11, KMOD_NONE);
    EXPECT_TRUE(press.toggleFullScreen);
    EXPECT_EQ(press.keystroke, 0);
    // F12 gives no keystroke either, so the flag cannot simply follow from an empty one. Using the
    // same translator also shows that the flag does not stick after F11.
    EXPECT_FALSE(keys.keyDown(SDL_SCANCODE_F12, KMOD_NONE).toggleFullScreen);
    EXPECT_FALSE(keys.keyDown(SDL_SCANCODE_F10, KMOD_NONE).toggleFullScreen);
}

// Only scan codes are compared, not kinds, because a keypad key can type a digit under NumLock
// while its grey twin cannot.
TEST(PcKeyTable, GreyKeysShareTheirKeypadTwinsCodes) {
    const std::pair<SDL_Scancode, SDL_Scancode> twins[] = {
        {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},       {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},
        {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9},     {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},
        {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},      {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},
        {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},       {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},
        {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0},     {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},
        {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}, {SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_DIVIDE},
    };
    for (auto [grey, keypad] : twins) {
        // Without this check a pair whose scan codes were both 0 would compare equal and pass.
        EXPECT_NE(pcKey(grey).scan, 0) << "scancode " << int(grey);
        EXPECT_EQ(pcKey(grey).scan, pcKey(keypad).scan) << "scancode " << int(grey);
    }
}

// The lists break where the numbering has a gap, not at each row of keys: the first runs from
// Escape (0x01) through the digit and Tab rows to Return, 28 keys ending at 0x1C. The next starts
// at 0x1E because 0x1D is left Ctrl.
TEST(PcKeyTable, EveryPhysicalRowOfTheMainBlockIsConsecutive) {
    // Set 1 numbers the main block row by row, left to right.
    const std::vector<std::vector<SDL_Scancode>> rows = {
        {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_1,           SDL_SCANCODE_2,
         SDL_SCANCODE_3,      SDL_SCANCODE_4,           SDL_SCANCODE_5,
         SDL_SCANCODE_6,      SDL_SCANCODE_7,           SDL_SCANCODE_8,
         SDL_SCANCODE_9,      SDL_SCANCODE_0,           SDL_SCANCODE_MINUS,
         SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE,   SDL_SCANCODE_TAB,
         SDL_SCANCODE_Q,      SDL_SCANCODE_W,           SDL_SCANCODE_E,
         SDL_SCANCODE_R,      SDL_SCANCODE_T,           SDL_SCANCODE_Y,
         SDL_SCANCODE_U,      SDL_SCANCODE_I,           SDL_SCANCODE_O,
         SDL_SCANCODE_P,      SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
         SDL_SCANCODE_RETURN},
        {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
         SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON,
         SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE},
        {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B,
         SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
         SDL_SCANCODE_SLASH},
        {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5,
         SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10},
    };
    // Runs parallel to rows, one starting code for each list. A list added there needs its entry
    // here, or the loop reads past the end of this array.
    const std::uint8_t firsts[] = {0x01, 0x1E, 0x2C, 0x3B};
    // The position in the list gives the expected code: the grave key is at index 11 of the second
    // list, so 0x1E + 11 = 0x29. A key left out or swapped shows up as a mismatch at its place.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t i = 0; i < rows[r].size(); ++i)
            EXPECT_EQ(pcKey(rows[r][i]).scan, firsts[r] + i) << "scancode " << int(rows[r][i]);
}

// Modifiers act through the bits passed with other keys' presses. Only the kind is checked here,
// so the table may still hold scan codes for these keys.
TEST(PcKeyTable, ModifierKeysTypeNothing) {
    for (SDL_Scancode code :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL,
          SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR})
        EXPECT_EQ(pcKey(code).kind, KeyKind::None) << "scancode " << int(code);
}

// Alt held while digits are typed on the keypad types the character of that code once Alt is
// let go, as the PC's BIOS did; the keypad's keys count whatever NumLock says. AltGr (the
// host's KMOD_MODE) is no Alt: its keys type the layout's characters.
constexpr std::uint16_t kAlt = KMOD_LALT, kAltNum = KMOD_LALT | KMOD_NUM;

// Alt pressed, the keypad keys of `digits` with `held`, Alt let go.
std::vector<Event> altCode(std::initializer_list<SDL_Scancode> digits, std::uint16_t held = kAltNum,
                           SDL_Scancode alt = SDL_SCANCODE_LALT) {
    std::vector<Event> events{down(alt, held)};
    for (SDL_Scancode d : digits) {
        events.push_back(down(d, held));
        events.push_back(text("7")); // what a desktop may type with it, never typed here
    }
    events.push_back(up(alt, held & KMOD_NUM));
    return events;
}

class AltCodeTest : public testing::TestWithParam<Case> {};

TEST_P(AltCodeTest, TypesTheCodeOnceAltIsLetGo) {
    EXPECT_EQ(translate(GetParam().events), GetParam().keystrokes);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AltCodeTest,
    testing::Values(
        Case{"Alt65", altCode({SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}), {0x0041}},
        Case{"Alt0255",
             altCode({SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_5}),
             {0x00FF}},
        Case{"Alt255WithNumLockOff",
             altCode({SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_5}, kAlt),
             {0x00FF}},
        Case{"RightAlt65",
             altCode({SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_5}, KMOD_RALT | KMOD_NUM,
                     SDL_SCANCODE_RALT),
             {0x0041}},
        Case{"AltLetGoWithoutDigits", altCode({}), {}},
        Case{"AltZeroTypesNothing", altCode({SDL_SCANCODE_KP_0}), {}},
        // Past three digits the code goes on adding up in its byte: 1234 mod 256 = 210.
        Case{"DigitsPastThree",
             altCode({SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4}),
             {0x00D2}},
        Case{"TheOtherAltStillHeldWaits",
             {down(SDL_SCANCODE_LALT, kAlt), down(SDL_SCANCODE_RALT, KMOD_ALT),
              down(SDL_SCANCODE_KP_9, KMOD_ALT), up(SDL_SCANCODE_RALT, kAlt),
              down(SDL_SCANCODE_KP_7, kAlt), up(SDL_SCANCODE_LALT)},
             {0x0061}},
        // Another key on the way forgets the digits before it: Alt+A is its own keystroke.
        Case{"AnotherKeyForgetsTheDigits",
             {down(SDL_SCANCODE_LALT, kAlt), down(SDL_SCANCODE_KP_6, kAlt),
              down(SDL_SCANCODE_A, kAlt), down(SDL_SCANCODE_KP_5, kAlt), up(SDL_SCANCODE_LALT)},
             {0x1E00, 0x0005}},
        // Ctrl and Alt together make no code: the keypad key gives its Ctrl keystroke.
        Case{"CtrlAltKeypadIsNoCode",
             {down(SDL_SCANCODE_KP_6, KMOD_LALT | KMOD_LCTRL), up(SDL_SCANCODE_LALT, KMOD_LCTRL)},
             {0x7400}},
        Case{"AltGrTypesItsCharacter",
             {down(SDL_SCANCODE_RALT, KMOD_MODE), down(SDL_SCANCODE_Q, KMOD_MODE), text("@"),
              up(SDL_SCANCODE_RALT)},
             {0x1040}},
        Case{"AltGrSpaceTypesTheNoBreakSpace",
             {down(SDL_SCANCODE_SPACE, KMOD_MODE), text("\u00a0")},
             {0x39FF}},
        Case{"AltGrWithKeypadDigitsTypesThem",
             {down(SDL_SCANCODE_RALT, KMOD_MODE | KMOD_NUM),
              down(SDL_SCANCODE_KP_6, KMOD_MODE | KMOD_NUM), text("6"),
              up(SDL_SCANCODE_RALT, KMOD_NUM)},
             {0x4D36}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
