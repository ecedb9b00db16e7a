// The button test: which presses hit a button, the wait for the release, and the submenus.

#include <gtest/gtest.h>

#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "screen/symbol_view.h"
#include "shell/editor.h"
#include "support/editor_script.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using screen_checks::px;
namespace keys = platform::keys;

// Bit masks of held buttons, so they can be combined in one mouse event.
constexpr int kLeft = 1, kRight = 2;
constexpr std::uint16_t kKeyE = 0x1265, kKeyF = 0x2166;

// Points inside the faces of submenu buttons, above their labels.
bool fileMenuShown() {
    return px(15, 37) == 15;
} // "Новый"
bool elementMenuShown() {
    return px(90, 37) == 15;
} // "Вставить"

TEST(CheckButtons, ClickOnFileOpensTheFileSubmenu) {
    HeadlessHost host;
    bool open = false;
    // The lambda is a step of the script and looks at the screen while the editor is still
    // running; the result leaves through `open`.
    host.click(45, 20).then([&] { open = fileMenuShown() && curMenu == p1fmenu; });
    runEditor(host);
    EXPECT_TRUE(open);
}

TEST(CheckButtons, OutlineAndRimAreNoHit) {
    // "Файл" has its face at (10, 10)-(80, 30) and its rim up to x 83, y 8.
    const struct {
        int x, y;
    } points[] = {{10, 20}, {80, 20}, {45, 10}, {45, 30}, {82, 20}, {50, 8}, {11, 11}};
    for (auto p : points) {
        HeadlessHost host;
        // Starts as true, so that a step that was not run fails the six points where no hit is
        // expected.
        bool open = true;
        host.click(p.x, p.y).then([&] { open = fileMenuShown() || curMenu != p1mmenu; });
        runEditor(host);
        // A hit must lie strictly inside the outline. Of the seven points only (11, 11) does: x =
        // 10 and 80 and y = 10 and 30 are on the outline, and (82, 20) and (50, 8) are on the rim.
        EXPECT_EQ(open, p.x == 11 && p.y == 11) << p.x << "," << p.y;
    }
}

TEST(CheckButtons, PressOnEmptySpaceDraggedOntoAButtonPressesIt) {
    HeadlessHost host;
    bool open = false;
    // The button goes down away from any button and stays down while the pointer moves onto
    // "Файл"; the release comes as an event of its own.
    host.mouse(300, 300, kLeft).mouse(45, 20, kLeft).mouse(45, 20, 0).then([&] {
        open = fileMenuShown();
    });
    runEditor(host);
    EXPECT_TRUE(open);
}

TEST(CheckButtons, ReleaseAnywhereAndOtherButtonsDoNotEndTheWait) {
    HeadlessHost host;
    bool openWhileHeld = true, pressedDrawn = false, openAfter = false;
    // Left goes down on "Файл", then the pointer leaves and right joins in. Left is let go while
    // right is still held, and at last both are up. The menu is read once with left down and once
    // with nothing held.
    host.mouse(45, 20, kLeft)
        .mouse(400, 400, kLeft | kRight)
        .then([&] {
            openWhileHeld = fileMenuShown();
            // Pressed: the face moved 3 right and up, so (81, 9) is face and (11, 29) is not.
            pressedDrawn = px(81, 9) == 15 && px(11, 29) == 9;
        })
        .mouse(400, 400, kRight)
        .mouse(400, 400, 0)
        .then([&] { openAfter = fileMenuShown(); });
    runEditor(host);
    EXPECT_FALSE(openWhileHeld);
    EXPECT_TRUE(pressedDrawn);
    EXPECT_TRUE(openAfter);
}

TEST(CheckButtons, AQuickClickBetweenTwoPollsIsNotLost) {
    HeadlessHost host;
    bool open = false;
    // Press and release delivered together, as from a fast click.
    host.then([] {
            platform::mouseButtonsChanged(1, 45, 20);
            // The editor gets no turn between the two calls. Reading just the present button state
            // would find it up, so the press has to be remembered until the next poll.
            platform::mouseButtonsChanged(0, 45, 20);
        })
        .then([&] { open = fileMenuShown(); });
    runEditor(host);
    EXPECT_TRUE(open);
}

TEST(CheckButtons, PressOnEmptySpaceWhileASubmenuIsOpenClosesIt) {
    HeadlessHost host;
    bool openBefore = false, openAfter = true, mainMenu = false;
    host.key(kKeyF)
        .then([&] { openBefore = fileMenuShown(); })
        .mouse(300, 300, kLeft)
        .mouse(300, 300, 0)
        .then([&] {
            openAfter = fileMenuShown();
            // Closing must also put the state back: the main menu is current, mOpen is cleared and
            // the face of "Файл" is white again.
            mainMenu = curMenu == p1mmenu && mOpen == FALSE && px(45, 15) == 15;
        });
    runEditor(host);
    EXPECT_TRUE(openBefore);
    EXPECT_FALSE(openAfter);
    EXPECT_TRUE(mainMenu);
}

TEST(CheckButtons, ClickOnFileHeldAcrossAPassWhileElementMenuIsOpenOpensFile) {
    HeadlessHost host;
    bool element = false, file = false, elementGone = false;
    // The element submenu is opened by key, so the mouse press on "Файл" is the first one the
    // editor sees.
    host.key(kKeyE)
        .then([&] { element = elementMenuShown(); })
        .mouse(45, 20, kLeft)
        .mouse(45, 20, 0)
        .then([&] {
            file = fileMenuShown() && curMenu == p1fmenu;
            // Both submenus cover (90, 37) or its surroundings, so the old one is looked for at x
            // = 150, which only its wider button reaches.
            elementGone = px(150, 37) == 9; // right of "Новый", inside "Вставить"
        });
    runEditor(host);
    EXPECT_TRUE(element);
    EXPECT_TRUE(file);
    EXPECT_TRUE(elementGone);
}

TEST(CheckButtons, SubmenuButtonRunsItsCommand) {
    HeadlessHost host;
    int deltaAfter = 0;
    // "Элемент", then "Масштаб", then 20 typed into the Scale prompt.
    host.click(120, 20);
    host.click(140, 95).type("20").key(keys::Enter).then([&] { deltaAfter = DELTA; });
    runEditor(host);
    EXPECT_EQ(deltaAfter, 20);
}

TEST(CheckButtons, ExitButtonEndsTheEditor) {
    HeadlessHost host;
    bool after = false;
    // The step behind the click must stay unrun, because the editor has returned before reaching
    // it.
    host.click(195, 20).then([&] { after = true; });
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_FALSE(after);
}

TEST(CheckButtons, FileThenNewThenElementLeavesMainMenuAndElementSubmenu) {
    HeadlessHost host;
    // `file` starts as true since the test expects it to be false at the end.
    bool mainShown = false, element = false, file = true;
    // F1 is pressed with the file submenu open; the element dialog then takes over until its
    // answers are in.
    host.key(kKeyF).key(keys::F1);
    testing_support::answerEmptyElement(host, "");
    host.key(kKeyE).then([&] {
        mainShown = px(45, 15) == 15 && px(120, 15) == 15 && px(195, 15) == 15;
        element = elementMenuShown() && curMenu == p1emenu;
        file = px(15, 37) == 15;
    });
    runEditor(host);
    EXPECT_TRUE(mainShown);
    EXPECT_TRUE(element);
    EXPECT_FALSE(file);
}

} // namespace
