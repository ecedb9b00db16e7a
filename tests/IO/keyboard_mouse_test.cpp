/*
 * Checks the program's keyboard and mouse calls against the simulated devices of the platform
 * layer. Each test pushes keystrokes or button changes into those devices, calls getKey,
 * getMouseState or the cursor functions, and compares the returned value, the global mo or the
 * cursor counter. The devices keep their state between tests, so the fixture resets them before
 * and after each one.
 */
#include "IO/keyboard_mouse.h"

#include <gtest/gtest.h>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/session.h"

namespace {

using platform::kLeftButton;
using platform::kMiddleButton;
using platform::kRightButton;

class KeyboardMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::attachHost(nullptr);
        platform::clearKeyboard();
        platform::setMousePresent(true);
        platform::resetMouseInput();
        platform::mouseReset();
    }
    void TearDown() override {
        platform::clearKeyboard();
        platform::resetMouseInput();
        // One test takes the mouse away; the tests that run after it expect it back.
        platform::setMousePresent(true);
    }
};

TEST_F(KeyboardMouse, GetKeyWithNothingWaitingGivesZeroAndConsumesNothing) {
    EXPECT_EQ(getKey(), 0);
    platform::pushKeystroke(0x1C0D);
    // The low byte of a keystroke is its character code: 0x0D in 0x1C0D gives 13.
    EXPECT_EQ(getKey(), 13);
    EXPECT_EQ(getKey(), 0);
    EXPECT_FALSE(platform::keystrokeWaiting());
}

TEST_F(KeyboardMouse, GetKeyValues) {
    struct Case {
        const char* name;
        std::uint16_t keystroke;
        std::int16_t value;
    };
    // A character code of 0 makes getKey return the high byte, the scan code, so different keys
    // can share a value: F10 and D both give 68, Ctrl+F8 and e both give 101. Codes above 127 come
    // back positive.
    constexpr Case kCases[] = {
        {"Enter", 0x1C0D, 13},
        {"Esc", 0x011B, 27},
        {"F1", 0x3B00, 59},
        {"F10", 0x4400, 68},
        {"Home", 0x4700, 71},
        {"Left", 0x4B00, 75},
        {"Ins", 0x5200, 82},
        {"Ctrl+F8", 0x6500, 101},
        {"D", 0x2044, 68},
        {"e", 0x1265, 101},
        {"Cyrillic ef (cp866 0xE4)", 0x00E4, 228},
        {"code 255", 0x00FF, 255},
    };
    for (const Case& c : kCases) {
        platform::pushKeystroke(c.keystroke);
        EXPECT_EQ(getKey(), c.value) << c.name;
    }
}

// The result 0 is the same as for an empty keyboard, but here a keystroke has been used up.
TEST_F(KeyboardMouse, AKeystrokeOfZerosIsConsumedAndGivesZero) {
    platform::pushKeystroke(0x0000);
    platform::pushKeystroke(0x3B00);
    EXPECT_EQ(getKey(), 0);
    EXPECT_EQ(getKey(), 59); // the zero keystroke is gone, not read again
    EXPECT_EQ(getKey(), 0);
}

TEST_F(KeyboardMouse, MouseButtonsAreClassifiedLeftFirst) {
    struct Case {
        const char* name;
        int buttons;
        std::int16_t key;
    };
    // Left wins over the other buttons and right wins over middle; no button has a code of its own
    // and not 0.
    constexpr Case kCases[] = {
        {"left", kLeftButton, 0x0100},
        {"left+right", kLeftButton | kRightButton, 0x0100},
        {"left+middle", kLeftButton | kMiddleButton, 0x0100},
        {"all three", kLeftButton | kRightButton | kMiddleButton, 0x0100},
        {"right", kRightButton, 0x0101},
        {"right+middle", kRightButton | kMiddleButton, 0x0101},
        {"middle", kMiddleButton, 0x0110},
        {"none", 0, 0x1111},
    };
    showMouse();
    for (const Case& c : kCases) {
        platform::mouseButtonsChanged(c.buttons, 123, 456);
        getMouseState();
        EXPECT_EQ(mo.key, c.key) << c.name;
        EXPECT_EQ(mo.x, 123) << c.name;
        EXPECT_EQ(mo.y, 456) << c.name;
    }
    hideMouse();
}

TEST_F(KeyboardMouse, InitMouseReportsTheDriverAndLeavesTheCursorHidden) {
    // Shown beforehand so that the -1 below must come from initMouse itself.
    showMouse();
    EXPECT_NE(initMouse(), 0);
    EXPECT_EQ(platform::mouseCursorCounter(), -1);
    platform::setMousePresent(false);
    EXPECT_EQ(initMouse(), 0);
}

TEST_F(KeyboardMouse, ShowAndHideDriveTheCursorCounter) {
    showMouse();
    EXPECT_TRUE(platform::mouseCursorShown());
    hideMouse();
    hideMouse();
    EXPECT_EQ(platform::mouseCursorCounter(), -2);
    showMouse();
    showMouse();
    // Three shows from -2 would reach 1, but the counter stops at 0, so extra shows are not saved
    // up against later hides.
    showMouse();
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

} // namespace
