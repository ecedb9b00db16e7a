/*
 * Checks the scripted host that stands in for a window. A test queues steps that run code, type
 * keys, move the mouse or close the host, then attaches the host and calls the ordinary keyboard
 * and mouse functions. A step runs when such a call waits or polls the host, or when the test
 * calls waitEvent itself, so the order of the calls decides how far the script gets. The attached
 * host, keyboard buffer and mouse state are global, which is why the fixture resets them around
 * each test.
 */
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"

namespace {

using platform::HeadlessHost;
namespace keys = platform::keys;

class Headless : public ::testing::Test {
  protected:
    // The old host is detached before the buffers are cleared, so that the tests start with no
    // source of input at all.
    void SetUp() override {
        platform::attachHost(nullptr);
        platform::clearKeyboard();
        platform::resetMouseInput();
        int gd = DETECT, gm;
        initgraph(&gd, &gm, "");
    }
    // The host is a local variable of the test and is gone by now, but the global input state
    // outlives it. Mouse presence is put back because a test here runs with the driver missing.
    void TearDown() override {
        platform::attachHost(nullptr);
        platform::clearKeyboard();
        platform::resetMouseInput();
        platform::setMousePresent(true);
    }
};

// Checks for a waiting keystroke before each poll, so the optional holds a value. It also means
// that a closed host, which answers polls with Esc forever, cannot keep this loop going.
std::vector<std::uint16_t> drainKeys() {
    std::vector<std::uint16_t> out;
    while (platform::keystrokeWaiting())
        out.push_back(*platform::biosPollKey());
    return out;
}

TEST_F(Headless, StepsRunInOrderOnlyWhenTheProgramWaits) {
    HeadlessHost host;
    std::string log;
    host.then([&] { log += "1"; })
        .key(keys::F1)
        .then([&] { log += "2"; })
        .keys({keys::Home, keys::End})
        .then([&] { log += "3"; });
    platform::attachHost(&host);
    EXPECT_EQ(log, "");              // nothing runs by itself
    // A key without a character takes two reads: 0 first, then its scan code. F1 therefore gives 0
    // and 0x3B.
    EXPECT_EQ(platform::getch(), 0); // waits through step 1, F1 arrives
    EXPECT_EQ(log, "1");
    EXPECT_EQ(platform::getch(), 0x3B);
    EXPECT_EQ(log, "1"); // the scan code was already there: no wait
    EXPECT_EQ(platform::getch(), 0);
    EXPECT_EQ(log, "12");
    EXPECT_EQ(platform::getch(), 0x47);
    EXPECT_EQ(platform::getch(), 0); // End came in the same step as Home
    EXPECT_EQ(platform::getch(), 0x4F);
    EXPECT_EQ(log, "12");
    EXPECT_EQ(host.stepsLeft(), 1u);
}

TEST_F(Headless, TypeGivesTheKeystrokesOfAUsKeyboard) {
    HeadlessHost host;
    host.type("aZ1;:.* \r"_cp866);
    host.type("фЁ"_cp866);
    // The length is given explicitly, as a view made from the bare literal would stop at the NUL
    // and be empty.
    host.type(std::string_view("\0", 1));
    platform::attachHost(&host);
    // Each type call queued one step, so three waits deliver all the text.
    for (int step = 0; step < 3; ++step)
        host.waitEvent();
    // The high byte is the key's scan code and the low byte the character: 0x1E61 is key 0x1E with
    // 'a', 0x61.
    const std::vector<std::uint16_t> expected = {
        0x1E61,
        0x2C5A,
        0x0231,
        0x273B,
        0x273A,
        0x342E,
        0x092A,
        0x3920,
        0x1C0D,
        // No key of a US keyboard types these, and NUL is no function key's.
        0x00E4,
        0x00F0,
        0x0000,
    };
    EXPECT_EQ(drainKeys(), expected);
}

TEST_F(Headless, MouseStepsMoveThePointerAndChangeTheButtons) {
    HeadlessHost host;
    // A click is two steps, a press and a release. With the two moves that makes four steps, one
    // for each of the four polls below.
    host.mouse(30, 40, 0).click(100, 50).mouse(200, 300, platform::kRightButton);
    platform::attachHost(&host);
    platform::presentIfDirty(); // else the first poll only shows the cleared screen
    platform::mouseShowCursor();
    int x, y, b;
    platform::mouseGetState(x, y, b); // the move
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(b, 0);
    platform::mouseGetState(x, y, b);
    EXPECT_EQ(b, platform::kLeftButton);
    EXPECT_EQ(x, 100);
    platform::mouseGetState(x, y, b);
    EXPECT_EQ(b, 0);
    platform::mouseGetState(x, y, b);
    EXPECT_EQ(b, platform::kRightButton);
    EXPECT_EQ(y, 300);
    platform::mouseHideCursor();
}

TEST_F(Headless, AnEmptyScriptClosesTheHostAndKeepsTheScreen) {
    HeadlessHost host;
    host.then([] {
        setcolor(14);
        line(10, 10, 20, 10);
    });
    platform::attachHost(&host);
    platform::mouseShowCursor();
    // A button is held down here so that the release at the close can be seen.
    platform::mouseButtonsChanged(platform::kLeftButton, 5, 5);
    host.waitEvent(); // draws
    EXPECT_FALSE(host.closed());
    host.waitEvent(); // the script is empty
    ASSERT_TRUE(host.closed());
    // What the program draws on its way out is not in the picture of the close.
    setcolor(4);
    line(10, 12, 20, 12);
    // The frame of the close is a copy: it has the scripted line at row 10 but not the later one
    // at row 12, which the live screen does have.
    EXPECT_EQ(host.frameAtClose().at(15, 10), 14);
    EXPECT_EQ(host.frameAtClose().at(15, 12), 0);
    EXPECT_EQ(platform::activeFramebuffer().at(15, 12), 4);
    // The close releases the buttons, as a window losing the pointer does.
    int x, y, b;
    platform::mouseGetState(x, y, b);
    EXPECT_EQ(b, 0);
    platform::mouseHideCursor();
}

TEST_F(Headless, AfterTheCloseEscAndCodeTwoFiftyFiveEndWhatWaits) {
    HeadlessHost host;
    int after = 0;
    host.key(keys::Enter).close().then([&] { ++after; }).key(keys::F1);
    platform::attachHost(&host);
    EXPECT_EQ(platform::getch(), 13);
    // Once the host is closed, a blocking read returns 255 at once. Without that, a program
    // waiting for a key could not end.
    EXPECT_EQ(platform::getch(), 255); // the close step ran, then nothing more
    EXPECT_TRUE(host.closed());
    EXPECT_EQ(platform::getch(), 255);
    // Scan code 1 with character 27, the keystroke of Esc. It is given on each poll and not taken
    // from the buffer.
    EXPECT_EQ(platform::biosPollKey(), 0x011B);
    EXPECT_EQ(platform::biosPollKey(), 0x011B);
    EXPECT_EQ(after, 0);
    // The two steps queued after the close stay in the script unrun.
    EXPECT_EQ(host.stepsLeft(), 2u);
}

TEST_F(Headless, PresentKeepsTheLastFrameAndCountsFrames) {
    HeadlessHost host;
    platform::attachHost(&host);
    setbkcolor(9);
    setcolor(12);
    line(0, 0, 5, 0);
    platform::presentIfDirty();
    platform::presentIfDirty(); // nothing new drawn: not shown again
    EXPECT_EQ(host.framesPresented(), 1);
    EXPECT_EQ(host.lastFrame().at(3, 0), 12);
    EXPECT_EQ(host.lastBkcolor(), 9);
    line(0, 1, 5, 1);
    EXPECT_EQ(host.lastFrame().at(3, 1), 0); // a copy, not the live screen
}

TEST_F(Headless, TheBlockingReadPresentsAndShowsTheCursorBeforeItSleeps) {
    HeadlessHost host;
    bool shownWhenWaiting = false;
    int framesWhenWaiting = -1;
    // This step runs at the moment the read goes to sleep, so it records what a user would see
    // while the program waits.
    host.then([&] {
        shownWhenWaiting = host.cursorShown();
        framesWhenWaiting = host.framesPresented();
    });
    host.key(keys::Esc);
    platform::attachHost(&host);
    platform::mouseReset();
    platform::mouseShowCursor();
    setcolor(2);
    line(0, 0, 3, 3);
    EXPECT_EQ(platform::getch(), 27);
    EXPECT_TRUE(shownWhenWaiting);
    // One frame, so the line was presented before the wait began and not after the key arrived.
    EXPECT_EQ(framesWhenWaiting, 1);
    platform::mouseHideCursor();
}

TEST_F(Headless, TheMouseDriverIsFoundAsTheHostSays) {
    // The last value is true again to show that a missing driver is not remembered once another
    // host is attached.
    for (bool installed : {true, false, true}) {
        HeadlessHost host;
        host.mouseInstalled = installed;
        platform::attachHost(&host);
        EXPECT_EQ(platform::mouseReset(), installed ? 0xFFFF : 0) << installed;
        platform::attachHost(nullptr);
    }
}

TEST_F(Headless, DestroyingTheAttachedHostDetachesItAndDropsItsLeftovers) {
    {
        HeadlessHost host;
        host.keys({keys::F1, keys::F2});
        platform::attachHost(&host);
        // One step delivers both keys. None is read, so they are the leftovers that the destructor
        // has to drop.
        host.waitEvent();
        EXPECT_TRUE(platform::keystrokeWaiting());
    }
    EXPECT_EQ(platform::attachedHost(), nullptr);
    EXPECT_FALSE(platform::keystrokeWaiting());
}

} // namespace
