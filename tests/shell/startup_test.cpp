// The editor's start-up screen, its exit, and the stop without a mouse.

#include <gtest/gtest.h>

#include "IO/keyboard_mouse.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"
#include "shell/title.h"
#include "support/screen_checks.h"

namespace {

using platform::HeadlessHost;
using screen_checks::px;
using screen_checks::textIs;
namespace keys = platform::keys;

TEST(Startup, ScreenShowsBackgroundStatusBarTitleAndMenus) {
    HeadlessHost host;
    bool checked = false;
    host.then([&] {
        checked = true;
        EXPECT_EQ(getbkcolor(), 9);
        EXPECT_EQ(px(300, 300), 0); // background: index 0, shown light blue
        EXPECT_EQ(platform::displayColor(0, getbkcolor()), (platform::Rgb{0x55, 0x55, 0xFF}));
        // Status bar: dark grey edge at left and top, white at right and bottom, light grey face.
        EXPECT_EQ(px(0, 460), 8);
        EXPECT_EQ(px(1, 479), 8);
        EXPECT_EQ(px(639, 461), 8);
        EXPECT_EQ(px(638, 470), 15);
        EXPECT_EQ(px(100, 478), 15);
        EXPECT_EQ(px(2, 462), 7);
        EXPECT_EQ(px(637, 477), 7);
        // The title, left-justified and centred on row 470: cells from (20, 466).
        EXPECT_TRUE(textIs(20, 466, kTitle.view(), 11));
        // The menu bar and the navigation buttons are up; the submenus are not.
        EXPECT_EQ(px(45, 15), 15);   // face of "Файл"
        EXPECT_EQ(px(10, 10), 15);   // its outline, drawn white
        EXPECT_EQ(px(335, 358), 15); // "В начало"
        EXPECT_EQ(px(515, 328), 15); // "Следующий->"
        EXPECT_EQ(px(50, 45), 0);    // no "Новый"
        // Nothing in the info panel or the symbol view yet.
        EXPECT_EQ(px(100, 250), 0);
        EXPECT_EQ(px(480, 160), 0);
        EXPECT_EQ(platform::mouseCursorCounter(), 0);
        EXPECT_EQ(mo.key, 0x1111);
    });
    host.key(keys::F10);
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(host.stepsLeft(), 0u);
    // The exit command freed the library and the menus.
    EXPECT_EQ(felem, nullptr);
    EXPECT_EQ(p1mmenu, nullptr);
    EXPECT_EQ(cure, nullptr);
}

TEST(Startup, ExitErasesTheMenus) {
    HeadlessHost host;
    host.key(keys::F10);
    runEditor(host);
    // Hidden buttons are painted over in light blue.
    EXPECT_EQ(px(45, 15), 9);
    EXPECT_EQ(px(335, 358), 9);
}

TEST(Startup, CapitalDLeavesLikeF10) {
    HeadlessHost host;
    int stepsAfter = -1;
    host.type("D").then([&] { stepsAfter = 1; }).key(keys::F10);
    EXPECT_EQ(runEditor(host), 0);
    // 'D' ended the loop: the steps after it never ran.
    EXPECT_EQ(stepsAfter, -1);
    EXPECT_EQ(host.stepsLeft(), 2u);
}

TEST(Startup, ScriptRunningDryEndsAsAWindowClose) {
    HeadlessHost host;
    host.key(0x1265); // 'e': the Element submenu
    EXPECT_EQ(runEditor(host), 0);
    EXPECT_TRUE(host.closed());
    // The screen as it was when the run ended shows the open submenu.
    EXPECT_EQ(host.frameAtClose().at(90, 37), 15);
}

TEST(Startup, WithoutAMouseDriverStopsWithStatus1AndItsMessage) {
    HeadlessHost host;
    host.mouseInstalled = false;
    host.key(keys::F10);
    EXPECT_EQ(runEditor(host), 1);
    // White on the untouched black-background screen, at (100, 100), left / top.
    EXPECT_TRUE(textIs(100, 100, "Mouse not installed", 15));
    EXPECT_EQ(px(20, 470), 0); // no status bar
}

} // namespace
