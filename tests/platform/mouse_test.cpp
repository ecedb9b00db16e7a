/*
 * Checks the cursor's show counter, the clamping of positions and the queue of button changes
 * between the input side and the program's polls. Input comes in through mouseMoved and
 * mouseButtonsChanged, or from a scripted host, and goes out through poll(). Button changes are
 * kept for replay only while the cursor is shown, so the tests that expect them show it first. The
 * mouse state is shared by all the tests, and the fixture brings it to a known start.
 */
#include "platform/devices/mouse.h"

#include <gtest/gtest.h>

#include "platform/devices/session.h"
#include "platform/headless/headless_host.h"

namespace {

using platform::kLeftButton;
using platform::kMiddleButton;
using platform::kRightButton;

struct State {
    int x, y, buttons;
    // Lets the tests compare position and buttons in one EXPECT_EQ.
    friend bool operator==(const State&, const State&) = default;
};

// GoogleTest uses this to print a mismatch as readable values.
std::ostream& operator<<(std::ostream& os, const State& s) {
    return os << "(" << s.x << ", " << s.y << ", buttons " << s.buttons << ")";
}

// Not a mere look: each call takes one queued change if there is any, so two calls in a row may
// differ.
State poll() {
    State s{};
    platform::mouseGetState(s.x, s.y, s.buttons);
    return s;
}

class Mouse : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::attachHost(nullptr);
        platform::setMousePresent(true);
        // Drops queued changes and held buttons but keeps the position, which is why the pointer
        // is moved to (0, 0) below.
        platform::resetMouseInput();
        platform::mouseReset();
        platform::mouseMoved(0, 0);
    }
    void TearDown() override {
        platform::resetMouseInput();
        // The reset test switches the mouse off; this brings it back for whatever runs next.
        platform::setMousePresent(true);
    }
};

TEST_F(Mouse, ResetReportsTheDriverAndHidesTheCursor) {
    platform::mouseShowCursor();
    EXPECT_EQ(platform::mouseReset(), 0xFFFF);
    EXPECT_EQ(platform::mouseCursorCounter(), -1);
    EXPECT_FALSE(platform::mouseCursorShown());

    platform::setMousePresent(false);
    // Without a mouse the result is 0 instead of 0xFFFF, and the counter reads -1 all the same.
    EXPECT_EQ(platform::mouseReset(), 0);
    EXPECT_EQ(platform::mouseCursorCounter(), -1);
}

TEST_F(Mouse, CursorCounterRules) {
    struct Step {
        const char* call;
        int counter;
        bool shown;
    };
    // From the reset's -1: show to 0, never above; hides count down and need as many shows.
    constexpr Step kSteps[] = {
        {"show", 0, true},   {"show", 0, true},   {"hide", -1, false}, {"hide", -2, false},
        {"show", -1, false}, {"show", 0, true},   {"hide", -1, false}, {"hide", -2, false},
        {"hide", -3, false}, {"show", -2, false}, {"show", -1, false}, {"show", 0, true},
    };
    for (const Step& s : kSteps) {
        // The first letter picks the call: 's' for show, anything else for hide.
        if (s.call[0] == 's')
            platform::mouseShowCursor();
        else
            platform::mouseHideCursor();
        EXPECT_EQ(platform::mouseCursorCounter(), s.counter);
        EXPECT_EQ(platform::mouseCursorShown(), s.shown);
    }
}

TEST_F(Mouse, PositionIsClampedToTheScreen) {
    struct Case {
        int x, y, wantX, wantY;
    };
    // Each axis is limited by itself to 0..639 and 0..479: (5000, -300) becomes (639, 0).
    constexpr Case kCases[] = {
        {0, 0, 0, 0},   {639, 479, 639, 479}, {640, 480, 639, 479},
        {-1, -5, 0, 0}, {5000, -300, 639, 0}, {320, 240, 320, 240},
    };
    for (const Case& c : kCases) {
        platform::mouseMoved(c.x, c.y);
        State s = poll();
        EXPECT_EQ(s.x, c.wantX) << c.x;
        EXPECT_EQ(s.y, c.wantY) << c.y;
    }
    platform::mouseShowCursor();
    // Positions that arrive with a button change are clamped too, not only those of plain moves.
    platform::mouseButtonsChanged(kLeftButton, 700, -2);
    EXPECT_EQ(poll(), (State{639, 0, kLeftButton}));
}

TEST_F(Mouse, ChangesAreReportedInOrderOneACallThenTheLiveState) {
    platform::mouseShowCursor();
    platform::mouseButtonsChanged(kLeftButton, 10, 20);
    // The argument is the set of buttons now held, not the one that changed: left, then left and
    // right, then right alone means that left was released.
    platform::mouseButtonsChanged(kLeftButton | kRightButton, 11, 21);
    platform::mouseButtonsChanged(kRightButton, 12, 22);
    platform::mouseButtonsChanged(0, 13, 23);
    // A move is not queued. It shows only once the four button changes, each with its own
    // position, have been read.
    platform::mouseMoved(100, 200);
    EXPECT_EQ(poll(), (State{10, 20, kLeftButton}));
    EXPECT_EQ(poll(), (State{11, 21, kLeftButton | kRightButton}));
    EXPECT_EQ(poll(), (State{12, 22, kRightButton}));
    EXPECT_EQ(poll(), (State{13, 23, 0}));
    EXPECT_EQ(poll(), (State{100, 200, 0}));
    EXPECT_EQ(poll(), (State{100, 200, 0}));
}

TEST_F(Mouse, AQuickClickIsSeenDownThenUp) {
    platform::mouseShowCursor();
    // Press and release both came before the program looked.
    platform::mouseButtonsChanged(kLeftButton, 50, 60);
    platform::mouseButtonsChanged(0, 50, 60);
    EXPECT_EQ(poll().buttons, kLeftButton);
    EXPECT_EQ(poll().buttons, 0);
}

TEST_F(Mouse, HeldButtonStaysDownUntilReleased) {
    platform::mouseShowCursor();
    platform::mouseButtonsChanged(kMiddleButton, 5, 5);
    // The first poll takes the queued press, the other two read the live state.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(poll().buttons, kMiddleButton);
    platform::mouseButtonsChanged(0, 5, 5);
    EXPECT_EQ(poll().buttons, 0);
}

TEST_F(Mouse, ClicksWhileTheCursorIsHiddenAreNotReplayed) {
    platform::mouseShowCursor();
    platform::mouseButtonsChanged(kLeftButton, 1, 1); // queued before the dialog
    platform::mouseHideCursor();                      // a dialog is up
    platform::mouseButtonsChanged(kLeftButton, 30, 40);
    platform::mouseButtonsChanged(0, 30, 40);
    platform::mouseButtonsChanged(kRightButton, 31, 41);
    platform::mouseShowCursor(); // the dialog is gone
    // Only the live state: the right button is still held, nothing of the clicks before.
    EXPECT_EQ(poll(), (State{31, 41, kRightButton}));
    platform::mouseButtonsChanged(0, 31, 41);
    EXPECT_EQ(poll(), (State{31, 41, 0}));
}

TEST_F(Mouse, ResetInputForgetsChangesAndReleasesTheButtons) {
    platform::mouseShowCursor();
    platform::mouseButtonsChanged(kLeftButton, 7, 8);
    platform::mouseButtonsChanged(kLeftButton | kMiddleButton, 7, 8);
    platform::resetMouseInput();
    // Neither queued press is reported, while the position stays.
    EXPECT_EQ(poll(), (State{7, 8, 0}));
}

TEST_F(Mouse, PollWaitsForTheHostOnlyWhenNothingIsQueued) {
    platform::HeadlessHost host;
    host.mouse(100, 120, kLeftButton).mouse(100, 120, 0);
    platform::attachHost(&host);
    platform::mouseShowCursor();
    EXPECT_EQ(poll(), (State{100, 120, kLeftButton})); // slept, then the press
    // The poll ran one step and stopped, although the release was already scripted.
    EXPECT_EQ(host.stepsLeft(), 1u);
    EXPECT_EQ(poll(), (State{100, 120, 0}));
    EXPECT_EQ(host.stepsLeft(), 0u);
    platform::attachHost(nullptr);
}

} // namespace
