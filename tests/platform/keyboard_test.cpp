/*
 * Checks how a scan code and a modifier become a 16-bit keystroke, and how keystrokes wait in a
 * buffer until a poll or a blocking read takes them. The first tests only call the translation;
 * the later ones push keystrokes and read them back with biosPollKey or getch. The buffer, a
 * half-read function key and the attached host are state behind free functions, so they carry over
 * from one test to the next unless the fixture resets them. Two tests attach a scripted
 * HeadlessHost of their own and detach it at the end.
 */
#include "platform/devices/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/devices/session.h"
#include "platform/headless/headless_host.h"

namespace {

using platform::biosKeystroke;
using platform::Modifier;

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a host, getch on an empty buffer returns 255 at once; with one it would wait for
        // the host's next event.
        platform::attachHost(nullptr);
        platform::clearKeyboard();
    }
    // Clears again so that keystrokes left by a test that stopped at a failed ASSERT do not reach
    // later code. The host is not detached here: a test that attaches one does that itself.
    void TearDown() override { platform::clearKeyboard(); }
};

// One row of the table. A keystroke has a code in its high byte and the character in its low byte:
// 0x1E61 is key 0x1E with 'a' (0x61). A low byte of 0 means no character, as in 0x7800 for Alt+1.
struct KeyCase {
    const char* name;
    std::uint8_t scan;
    Modifier modifier;
    // 0 stands for a combination that gives no keystroke at all.
    std::uint16_t keystroke;
};

// The values the PC BIOS keyboard service gives for a US keyboard.
constexpr KeyCase kReferenceKeys[] = {
    {"Esc", 0x01, Modifier::None, 0x011B},
    {"Enter", 0x1C, Modifier::None, 0x1C0D},
    {"Backspace", 0x0E, Modifier::None, 0x0E08},
    {"Tab", 0x0F, Modifier::None, 0x0F09},
    {"Space", 0x39, Modifier::None, 0x3920},
    {"a", 0x1E, Modifier::None, 0x1E61},
    {"A", 0x1E, Modifier::Shift, 0x1E41},
    {"Ctrl+A", 0x1E, Modifier::Ctrl, 0x1E01},
    {"Alt+A", 0x1E, Modifier::Alt, 0x1E00},
    {"z", 0x2C, Modifier::None, 0x2C7A},
    {"Ctrl+Z", 0x2C, Modifier::Ctrl, 0x2C1A},
    {"semicolon", 0x27, Modifier::None, 0x273B},
    {"colon", 0x27, Modifier::Shift, 0x273A},
    {"1", 0x02, Modifier::None, 0x0231},
    {"0", 0x0B, Modifier::None, 0x0B30},
    {"@", 0x03, Modifier::Shift, 0x0340},
    {"Alt+1", 0x02, Modifier::Alt, 0x7800},
    {"Ctrl+2 (NUL)", 0x03, Modifier::Ctrl, 0x0300},
    {"minus", 0x0C, Modifier::None, 0x0C2D},
    {"slash", 0x35, Modifier::None, 0x352F},
    {"question mark", 0x35, Modifier::Shift, 0x353F},
    {"backslash", 0x2B, Modifier::None, 0x2B5C},
    {"F1", 0x3B, Modifier::None, 0x3B00},
    {"F4", 0x3E, Modifier::None, 0x3E00},
    {"F10", 0x44, Modifier::None, 0x4400},
    {"Shift+F1", 0x3B, Modifier::Shift, 0x5400},
    {"Shift+F10", 0x44, Modifier::Shift, 0x5D00},
    {"Ctrl+F1", 0x3B, Modifier::Ctrl, 0x5E00},
    {"Ctrl+F8", 0x42, Modifier::Ctrl, 0x6500},
    {"Ctrl+F9", 0x43, Modifier::Ctrl, 0x6600},
    {"Ctrl+F10", 0x44, Modifier::Ctrl, 0x6700},
    {"Alt+F1", 0x3B, Modifier::Alt, 0x6800},
    {"Alt+F10", 0x44, Modifier::Alt, 0x7100},
    {"Home", 0x47, Modifier::None, 0x4700},
    {"Up", 0x48, Modifier::None, 0x4800},
    {"PgUp", 0x49, Modifier::None, 0x4900},
    {"Left", 0x4B, Modifier::None, 0x4B00},
    {"Right", 0x4D, Modifier::None, 0x4D00},
    {"End", 0x4F, Modifier::None, 0x4F00},
    {"Down", 0x50, Modifier::None, 0x5000},
    {"PgDn", 0x51, Modifier::None, 0x5100},
    {"Ins", 0x52, Modifier::None, 0x5200},
    {"Del", 0x53, Modifier::None, 0x5300},
    {"Ctrl+Left", 0x4B, Modifier::Ctrl, 0x7300},
    {"Ctrl+Right", 0x4D, Modifier::Ctrl, 0x7400},
    {"Ctrl+Home", 0x47, Modifier::Ctrl, 0x7700},
    {"Ctrl+End", 0x4F, Modifier::Ctrl, 0x7500},
    {"Ctrl+PgUp", 0x49, Modifier::Ctrl, 0x8400},
    {"Ctrl+PgDn", 0x51, Modifier::Ctrl, 0x7600},
    {"Shift+keypad 7", 0x47, Modifier::Shift, 0x4737},
    {"keypad minus", 0x4A, Modifier::None, 0x4A2D},
    {"keypad plus", 0x4E, Modifier::None, 0x4E2B},
    // Only the enhanced service knows these: the standard one gives no keystroke.
    {"F11", 0x57, Modifier::None, 0},
    {"F12", 0x58, Modifier::None, 0},
    {"Ctrl+Up", 0x48, Modifier::Ctrl, 0},
    {"Ctrl+Down", 0x50, Modifier::Ctrl, 0},
    {"Alt+Left", 0x4B, Modifier::Alt, 0},
    {"Alt+Up", 0x48, Modifier::Alt, 0},
    {"Alt+Enter", 0x1C, Modifier::Alt, 0},
    {"Alt+Esc", 0x01, Modifier::Alt, 0},
    {"Alt+semicolon", 0x27, Modifier::Alt, 0},
    {"keypad 5", 0x4C, Modifier::None, 0},
    // Scan codes of no key, and the modifier keys themselves.
    {"scan 0", 0x00, Modifier::None, 0},
    {"Left Ctrl", 0x1D, Modifier::None, 0},
    {"Left Shift", 0x2A, Modifier::None, 0},
    {"Alt", 0x38, Modifier::None, 0},
    {"scan 0xFF", 0xFF, Modifier::None, 0},
};

TEST_F(Keyboard, ReferenceKeystrokesOfTheBiosService) {
    for (const KeyCase& c : kReferenceKeys)
        EXPECT_EQ(biosKeystroke(c.scan, c.modifier), c.keystroke) << c.name;
}

TEST_F(Keyboard, EveryKeystrokeWithACharacterCarriesItsKeysScanCode) {
    // Only keystrokes without a character (Alt with digits, shifted function keys, Ctrl with
    // the cursor block) take scan codes of their own.
    constexpr Modifier kModifiers[] = {Modifier::None, Modifier::Shift, Modifier::Ctrl,
                                       Modifier::Alt};
    int withCharacter = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int scan = 0; scan < 256; ++scan) {
        for (Modifier m : kModifiers) {
            std::uint16_t k = biosKeystroke(std::uint8_t(scan), m);
            // Skips combinations without a keystroke (0) as well as keystrokes without a
            // character, such as 0x0300 for Ctrl+2.
            if ((k & 0xFF) != 0) {
                EXPECT_EQ(k >> 8, scan) << "scan " << scan;
                ++withCharacter;
            }
        }
    }
    // Keeps the test from passing on nothing: a translation that returned 0 throughout would never
    // reach the check above. The 26 letters alone give 78, from their plain, Shift and Ctrl
    // columns.
    EXPECT_GT(withCharacter, 150);
}

TEST_F(Keyboard, EveryLetterKeyGivesItsLetterInAllFourColumns) {
    // Letters by scan code, as the US layout places them.
    constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Scan code of the first letter in each row; the others follow one by one, so 'd', third in
    // its row, is 0x1E + 2 = 0x20.
    constexpr int kFirstScan[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; kRows[r][i] != 0; ++i) {
            auto scan = std::uint8_t(kFirstScan[r] + i);
            char letter = kRows[r][i];
            std::uint16_t high = std::uint16_t(scan << 8);
            // The low byte is worked out from the lower-case ASCII code. For 'a' (97) with scan
            // code 0x1E: plain 0x1E61, Shift 97 - 32 = 65 gives 0x1E41, Ctrl 97 - 96 = 1 gives
            // 0x1E01, and Alt leaves the low byte 0.
            EXPECT_EQ(biosKeystroke(scan, Modifier::None), high | letter) << letter;
            EXPECT_EQ(biosKeystroke(scan, Modifier::Shift), high | (letter - 32)) << letter;
            EXPECT_EQ(biosKeystroke(scan, Modifier::Ctrl), high | (letter - 96)) << letter;
            EXPECT_EQ(biosKeystroke(scan, Modifier::Alt), high) << letter;
        }
}

TEST_F(Keyboard, ColumnsOfAKnownKeyAndNoneForAnUnknownOne) {
    const platform::KeyColumns* f1 = platform::biosKeyColumns(0x3B);
    // ASSERT rather than EXPECT, since the pointer is read right below. A key without columns
    // gives null, not a row of zeros.
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->normal, 0x3B00);
    EXPECT_EQ(f1->shift, 0x5400);
    EXPECT_EQ(f1->ctrl, 0x5E00);
    EXPECT_EQ(f1->alt, 0x6800);
    EXPECT_EQ(platform::biosKeyColumns(0x57), nullptr); // F11
    EXPECT_EQ(platform::biosKeyColumns(0x1D), nullptr); // Ctrl
}

TEST_F(Keyboard, PollTakesKeystrokesOldestFirstAndThenGivesNothing) {
    for (std::uint16_t k : {0x1E61, 0x3B00, 0x1C0D})
        platform::pushKeystroke(k);
    EXPECT_TRUE(platform::keystrokeWaiting());
    EXPECT_EQ(platform::biosPollKey(), 0x1E61);
    EXPECT_EQ(platform::biosPollKey(), 0x3B00);
    EXPECT_EQ(platform::biosPollKey(), 0x1C0D);
    EXPECT_FALSE(platform::keystrokeWaiting());
    // An empty buffer gives an empty optional, not a keystroke of value 0.
    EXPECT_EQ(platform::biosPollKey(), std::nullopt);
}

TEST_F(Keyboard, AFullBufferDropsTheNewKeystrokesAndKeepsTheOldOnes) {
    // Fill until the buffer refuses, then check that exactly the first ones survive, in
    // order, and that the buffer takes keystrokes again once read.
    for (int i = 0; i < 4096; ++i)
        platform::pushKeystroke(std::uint16_t(0x1000 + i));
    std::vector<std::uint16_t> read;
    // Ends on the empty optional, so a keystroke's value cannot stop the loop early.
    while (auto k = platform::biosPollKey())
        read.push_back(*k);
    ASSERT_GE(read.size(), 64u);
    // Fewer than were pushed, which proves that the buffer did refuse some. The lower bound is the
    // room that the wrap-around test below counts on.
    ASSERT_LT(read.size(), 4096u);
    // Had new keystrokes pushed out old ones, the first value read would be above 0x1000.
    for (std::size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i], 0x1000 + i) << i;

    platform::pushKeystroke(0x011B);
    EXPECT_EQ(platform::biosPollKey(), 0x011B);
}

TEST_F(Keyboard, TheBufferWrapsAroundWithoutLosingOrder) {
    // Push and read in a pattern that runs the ring's ends past its size several times.
    std::uint16_t next = 1, expected = 1;
    // At most 40 keystrokes wait at a time, within the 64 the buffer must hold, so none is
    // dropped. In all 50 * 40 = 2000 pass through, numbered 1 to 2000, and a lost or swapped one
    // shows as a mismatch.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 40; ++i)
            platform::pushKeystroke(next++);
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(platform::biosPollKey(), expected++);
    }
    EXPECT_EQ(platform::biosPollKey(), std::nullopt);
}

TEST_F(Keyboard, BlockingReadSplitsKeysWithoutACharacter) {
    // 'a', F1, Left, Enter, a Cyrillic letter (code page 866 0xE4), a keystroke of zeros.
    for (std::uint16_t k : {0x1E61, 0x3B00, 0x4B00, 0x1C0D, 0x00E4, 0x0000})
        platform::pushKeystroke(k);
    // A keystroke with a character gives one code; one without gives 0 and then its high byte. So
    // the six keystrokes make nine codes: 0x3B00 becomes 0, 59 and 0x0000 becomes 0, 0, while
    // 0x00E4 has a character and stays one code.
    const int expected[] = {'a', 0, 59, 0, 75, 13, 0xE4, 0, 0};
    for (int code : expected)
        EXPECT_EQ(platform::getch(), code);
    // Nothing left and no host: the code that ends a field, at once.
    EXPECT_EQ(platform::getch(), 255);
}

TEST_F(Keyboard, ClearForgetsKeystrokesAndAHalfReadFunctionKey) {
    platform::pushKeystroke(0x3C00); // F2
    platform::pushKeystroke(0x1E61);
    // Takes only the first half of F2. The clear must now drop both the pending 60 and the 'a'
    // still in the buffer.
    EXPECT_EQ(platform::getch(), 0);
    platform::clearKeyboard();
    EXPECT_FALSE(platform::keystrokeWaiting());
    platform::pushKeystroke(0x1C0D);
    EXPECT_EQ(platform::getch(), 13); // not F2's scan code 60
}

TEST_F(Keyboard, BlockingReadWaitsForTheHostAndPresentsFirst) {
    platform::HeadlessHost host;
    int stepsRun = 0;
    host.then([&] { ++stepsRun; })
        .then([&] { ++stepsRun; })
        .key(0x1F73) // 's'
        .then([&] { ++stepsRun; });
    platform::attachHost(&host);
    // The buffer is empty, so the read runs the host's steps one at a time until the third brings
    // a keystroke.
    EXPECT_EQ(platform::getch(), 's');
    // The read slept through the two steps that brought no key, and no further.
    EXPECT_EQ(stepsRun, 2);
    EXPECT_EQ(host.stepsLeft(), 1u);
    EXPECT_FALSE(host.closed());
    // The host is a local of this test, so it is detached before it is destroyed.
    platform::attachHost(nullptr);
}

TEST_F(Keyboard, PollWithAClosedHostGivesEscOnceTheBufferIsEmpty) {
    platform::HeadlessHost host;
    // Only adds a step to the script; the host counts as closed once waitEvent has run that step.
    host.close();
    platform::attachHost(&host);
    platform::pushKeystroke(0x1E61);
    host.waitEvent(); // the close step
    ASSERT_TRUE(host.closed());
    EXPECT_EQ(platform::biosPollKey(), 0x1E61); // what was typed first still comes
    EXPECT_EQ(platform::biosPollKey(), 0x011B);
    // The Esc keystroke is not used up by a poll, so a loop that polls until Esc ends however
    // often it asks.
    EXPECT_EQ(platform::biosPollKey(), 0x011B);
    platform::attachHost(nullptr);
}

} // namespace
