// The info panel: its two blue boxes with their shadows, the lines of text, and the erase.

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "CLIB/dialogs/info_panel.h"
#include "CLIB/records/element.h"
#include "platform/devices/mouse.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "support/screen_checks.h"

namespace {

using namespace screen_checks;

constexpr int kBlue = 1, kGrey = 8, kYellow = 14;
constexpr int kColumn = 15; // every line starts at wl + 5

// The panel's lines, each its label followed by the value of its field.
struct PanelLine {
    int row;
    const char* label;
};
const std::array<PanelLine, 8> kPanelLines = {{
    {217, "Element ID: "},
    {232, "Element hight: "},
    {245, "Строка информации 0: "_cp866},
    {261, "Строка информации 1: "_cp866},
    {277, "Строка информации 2: "_cp866},
    {293, "Строка информации 3: "_cp866},
    {308, "Число контактов: "_cp866},
    {425, "Дополнительная информация: "_cp866},
}};

// The panel showing `values` after its labels, over the test's background.
platform::Framebuffer panelShowing(const std::array<std::string_view, 8>& values) {
    std::array<std::string, 8> lines;
    std::vector<Text> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = std::string(kPanelLines[i].label) + std::string(values[i]);
        // Left-justified and centred on its row: the cells start 4 rows higher.
        texts.push_back({kColumn, kPanelLines[i].row - 4, lines[i], kYellow});
    }
    return expectedScreen(kSentinel,
                          {
                              {{15, 315, 265, 320}, kGrey},
                              {{260, 215, 265, 320}, kGrey},
                              {{15, 450, 405, 455}, kGrey},
                              {{400, 405, 405, 455}, kGrey},
                              {{10, 210, 260, 315}, kBlue},
                              {{10, 400, 400, 450}, kBlue},
                          },
                          texts);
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

using InfoPanel = EditorScreen;

TEST_F(InfoPanel, CreatingItHoldsTheMainBoxAndDrawsNothing) {
    CEInfoDialog panel;
    EXPECT_EQ(panel.wl, 10);
    EXPECT_EQ(panel.wt, 210);
    EXPECT_EQ(panel.wr, 260);
    EXPECT_EQ(panel.wb, 315);
    EXPECT_TRUE(onlyAreas({}, -1, kSentinel));
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

TEST_F(InfoPanel, ShowsEveryLineOfTheElement) {
    CEInfoDialog panel;
    CElement e = sample();
    panel.show(&e);
    EXPECT_TRUE(screenIs(panelShowing({"74LS00", "-3", "&", "A1", "", "Q", "2", "R"})));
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
    EXPECT_TRUE(screenIs(panelShowing({"ABCDEFGHIJKLMNOPQR_", "0", "", "", "", "", "-4", ""})));
    // The underscore fills the bottom row of its cell: columns 255 to 262 of row 220, on
    // the shadow, which goes on at 263.
    EXPECT_TRUE(areaIs({255, 220, 262, 220}, kYellow));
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
    EXPECT_TRUE(screenIs(
        panelShowing({"AAAAAAAAAAAAAAAAAAAA", "16962", "WXYZ", "V", "", "KLMN", "0", "QRST"})));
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

class InfoPanelHide : public EditorScreen, public ::testing::WithParamInterface<HideCase> {};

TEST_P(InfoPanelHide, ErasesBothBoxesWithTheirShadowsOnly) {
    CEInfoDialog panel;
    if (GetParam().shownFirst) {
        CElement e = sample();
        panel.show(&e);
    }
    panel.hide();
    EXPECT_TRUE(onlyAreas({{10, 210, 265, 320}, {10, 400, 405, 455}}, 9, kSentinel));
    EXPECT_EQ(drawingState().fillPattern, SOLID_FILL);
    EXPECT_EQ(drawingState().fillColor, 63);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

// Cases print as their names in test listings.
void PrintTo(const HideCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(InfoPanel, InfoPanelHide,
                         ::testing::Values(HideCase{"AfterShow", true},
                                           HideCase{"NeverShown", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
