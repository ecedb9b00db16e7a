// The info panel: its two blue boxes with their shadows, the lines of text, and the erase.

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "CLIB/element.h"
#include "CLIB/info_panel.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/mouse.h"
#include "support/dlg_screen.h"

namespace {

using namespace dlg_test;

constexpr int kBlue = 1, kGrey = 8, kYellow = 14;
constexpr int kColumn = 15; // every line starts at wl + 5

// Each line is left-justified and centred on its row: its cells start 4 rows higher.
Text line(int row, std::string_view text) {
    return {kColumn, row - 4, text, kYellow};
}

// The panel with the lines given, over the test's background.
platform::Framebuffer panelWith(std::initializer_list<Text> lines) {
    return expectedScreen(kSentinel,
                          {
                              {{15, 315, 265, 320}, kGrey},
                              {{260, 215, 265, 320}, kGrey},
                              {{15, 450, 405, 455}, kGrey},
                              {{400, 405, 405, 455}, kGrey},
                              {{10, 210, 260, 315}, kBlue},
                              {{10, 400, 400, 450}, kBlue},
                          },
                          lines);
}

CElement sample() {
    CElement e{};
    std::strcpy(e.stringID, "74LS00");
    e.eHight = -3;
    std::strcpy(e.eInfo[0], "&");
    std::strcpy(e.eInfo[1], "A1");
    std::strcpy(e.eInfo[3], "Q");
    e.kNum = 2;
    std::strcpy(e.extInfo, "R");
    return e;
}

using InfoPanel = DialogScreen;

TEST_F(InfoPanel, CreatingItHoldsTheMainBoxAndDrawsNothing) {
    CEInfoDialog panel;
    EXPECT_EQ(panel.wl, 10);
    EXPECT_EQ(panel.wt, 210);
    EXPECT_EQ(panel.wr, 260);
    EXPECT_EQ(panel.wb, 315);
    EXPECT_TRUE(onlyBoxesAre({}, -1, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

TEST_F(InfoPanel, ShowsEveryLineOfTheElement) {
    CEInfoDialog panel;
    CElement e = sample();
    panel.show(&e);
    EXPECT_TRUE(screenIs(panelWith({
        line(217, "Element ID: 74LS00"),
        line(232, "Element hight: -3"),
        line(245, "Строка информации 0: &"_cp866),
        line(261, "Строка информации 1: A1"_cp866),
        line(277, "Строка информации 2: "_cp866),
        line(293, "Строка информации 3: Q"_cp866),
        line(308, "Число контактов: 2"_cp866),
        line(425, "Дополнительная информация: R"_cp866),
    })));
    EXPECT_EQ(getcolor(), 63);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

TEST_F(InfoPanel, LongestTypeNameRunsOverTheRightEdgeToColumn262) {
    CEInfoDialog panel;
    CElement e{};
    std::strcpy(e.stringID, "ABCDEFGHIJKLMNOPQR_");
    e.kNum = -4;
    panel.show(&e);
    // 31 characters: the last cell is 255..262, over the shadow of the box.
    EXPECT_TRUE(screenIs(panelWith({
        line(217, "Element ID: ABCDEFGHIJKLMNOPQR_"),
        line(232, "Element hight: 0"),
        line(245, "Строка информации 0: "_cp866),
        line(261, "Строка информации 1: "_cp866),
        line(277, "Строка информации 2: "_cp866),
        line(293, "Строка информации 3: "_cp866),
        line(308, "Число контактов: -4"_cp866),
        line(425, "Дополнительная информация: "_cp866),
    })));
    // The underscore fills the bottom row of its cell: columns 255 to 262 of row 220, on
    // the shadow, which goes on at 263.
    EXPECT_TRUE(boxIs({255, 220, 262, 220}, kYellow));
    EXPECT_EQ(px(263, 220), kGrey);
}

TEST_F(InfoPanel, TextsWithoutTerminatorShowOnlyTheirOwnBytes) {
    // A damaged library file can leave a text field full; the bytes of the next field are
    // not part of it.
    CEInfoDialog panel;
    CElement e{};
    std::memset(e.stringID, 'A', sizeof e.stringID);
    e.eHight = 0x4242; // "BB" if read as text
    std::memcpy(e.eInfo[0], "WXYZ", 4);
    std::strcpy(e.eInfo[1], "V");
    std::memcpy(e.eInfo[3], "KLMN", 4);
    e.kNum = 0;
    std::memcpy(e.extInfo, "QRST", 4);
    panel.show(&e);
    EXPECT_TRUE(screenIs(panelWith({
        line(217, "Element ID: AAAAAAAAAAAAAAAAAAAA"),
        line(232, "Element hight: 16962"),
        line(245, "Строка информации 0: WXYZ"_cp866),
        line(261, "Строка информации 1: V"_cp866),
        line(277, "Строка информации 2: "_cp866),
        line(293, "Строка информации 3: KLMN"_cp866),
        line(308, "Число контактов: 0"_cp866),
        line(425, "Дополнительная информация: QRST"_cp866),
    })));
}

TEST_F(InfoPanel, ShowSetsTheRectangleAgain) {
    CEInfoDialog panel;
    panel.wl = panel.wt = panel.wr = panel.wb = 0;
    CElement e = sample();
    panel.show(&e);
    EXPECT_EQ(panel.wl, 10);
    EXPECT_EQ(panel.wt, 210);
    EXPECT_EQ(panel.wr, 260);
    EXPECT_EQ(panel.wb, 315);
}

struct HideCase {
    const char* name;
    bool shownFirst;
};

class InfoPanelHide : public DialogScreen, public ::testing::WithParamInterface<HideCase> {};

TEST_P(InfoPanelHide, ErasesBothBoxesWithTheirShadowsOnly) {
    CEInfoDialog panel;
    if (GetParam().shownFirst) {
        CElement e = sample();
        panel.show(&e);
    }
    panel.hide();
    EXPECT_TRUE(onlyBoxesAre({{10, 210, 265, 320}, {10, 400, 405, 455}}, 9, kSentinel));
    fillsettingstype fill;
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, SOLID_FILL);
    EXPECT_EQ(fill.color, 63);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

INSTANTIATE_TEST_SUITE_P(InfoPanel, InfoPanelHide,
                         ::testing::Values(HideCase{"AfterShow", true},
                                           HideCase{"NeverShown", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
