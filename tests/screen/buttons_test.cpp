/*
 * Draws menu buttons on a screen filled with a sentinel colour, then reads back pixels, drawing
 * state and the mouse cursor counter to see what changed. Expected positions are derived from a
 * button's own rectangle by the helpers at the top. Single-button cases call DrawButton on a copy
 * of a table entry; chain cases build a linked list with createMenu, show or hide it, and hand it
 * to deleteMenu. A sentinel fill has to come before the call under test, or earlier drawing could
 * pass for its result.
 */
#include "screen/buttons.h"

#include <cstring>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices/mouse.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "support/screen_checks.h"

namespace {

using namespace screen_checks;

// What a button clears: its face with the 3-D rim above and to the right.
Rect clearArea(const CButton& b) {
    // Edges are inclusive: mmenu[0] at (10, 10)-(80, 30) gives {10, 7, 83, 30}, and column 83 and
    // row 7 belong to it.
    return {b.left, b.top - 3, b.right + 3, b.bottom};
}

// Top left corner of a label written centred on the face.
struct LabelAt {
    int x, y;
};
LabelAt labelAt(const CButton& b) {
    const int n = int(std::strlen(b.id));
    // 4 * n is half the label's width at 8 pixels a byte. For mmenu[0], cx = 10 + 35 = 45 and cy =
    // 20, so four bytes start at (45 - 16 + 1, 20 - 4) = (30, 16).
    const int cx = b.left + (b.right - b.left) / 2, cy = b.top + (b.bottom - b.top) / 2;
    return {cx - 4 * n + 1, cy - 4};
}

::testing::AssertionResult untouchedOutside(Rect area, int sentinel) {
    // Skips the area itself, so callers must check the inside separately; stops at the first
    // changed pixel and reports it.
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
            if (!area.contains(x, y) && px(x, y) != sentinel)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") = " << px(x, y) << " outside the button";
    return ::testing::AssertionSuccess();
}

using ButtonsTest = FreshScreen;

TEST_F(ButtonsTest, RaisedButtonIsWhiteFaceWithRimAndCentredBlueLabel) {
    fillSentinel();
    CButton b = mmenu[0]; // (10, 10)-(80, 30) "Файл"
    DrawButton(&b, kButtonRaised);

    const LabelAt at = labelAt(b);
    EXPECT_EQ(at.x, 30);
    EXPECT_EQ(at.y, 16);
    EXPECT_TRUE(textIs(at.x, at.y, "Файл"_cp866, 1, 15));
    const Rect label = textArea(at.x, at.y, 4);
    for (int y = 10; y <= 30; ++y)
        for (int x = 10; x <= 80; ++x)
            if (!label.contains(x, y)) {
                ASSERT_EQ(px(x, y), 15) << x << ", " << y; // outline and face alike
            }

    // The rim: its straight lines are white, the space they enclose is left clear.
    EXPECT_TRUE(areaIs({83, 8, 83, 28}, 15));
    EXPECT_TRUE(areaIs({13, 8, 83, 8}, 15));
    EXPECT_TRUE(areaIs({81, 11, 82, 27}, 9));
    EXPECT_TRUE(areaIs({10, 7, 83, 7}, 9));
    EXPECT_EQ(px(10, 8), 9);
    EXPECT_TRUE(untouchedOutside(clearArea(b), kSentinel));
}

TEST_F(ButtonsTest, PressedButtonMovesFaceAndLabelRightAndUpWithoutOutline) {
    fillSentinel();
    CButton b = mmenu[0];
    DrawButton(&b, kButtonPressed);

    // The raised face moved by +3, -3; the label shifts by the same amount, from (30, 16) to (33,
    // 13).
    const Rect face{13, 7, 83, 27};
    const LabelAt raised = labelAt(b);
    const int lx = raised.x + 3, ly = raised.y - 3;
    EXPECT_TRUE(textIs(lx, ly, "Файл"_cp866, 1, 15));
    const Rect label = textArea(lx, ly, 4);
    // These bounds are the whole clear area, so the strips the moved face uncovers, columns 10 to
    // 12 and rows 28 to 30, must read 9.
    for (int y = 7; y <= 30; ++y)
        for (int x = 10; x <= 83; ++x) {
            if (label.contains(x, y))
                continue;
            ASSERT_EQ(px(x, y), face.contains(x, y) ? 15 : 9) << x << ", " << y;
        }
    EXPECT_EQ(px(10, 10), 9); // where the raised outline would be
    EXPECT_TRUE(untouchedOutside(clearArea(b), kSentinel));
}

TEST_F(ButtonsTest, HiddenAndUnknownStatesClearFaceAndRimOnly) {
    // 0, 4 and -1 stand for unknown states and must give the same result as kButtonHidden: the
    // area cleared to 9 with nothing drawn in it.
    for (int state : {kButtonHidden, 0, 4, -1}) {
        SCOPED_TRACE(state);
        fillSentinel();
        CButton b = fmenu[1]; // (10, 60)-(140, 80)
        DrawButton(&b, state);
        EXPECT_TRUE(onlyAreas({{10, 57, 143, 80}}, 9, kSentinel));
    }
}

TEST_F(ButtonsTest, LeftoverDrawingStateByButtonState) {
    struct Case {
        int state;
        int color;
    };
    for (Case c : {Case{kButtonRaised, 1}, Case{kButtonPressed, 1}, Case{kButtonHidden, 63},
                   Case{0, 63}, Case{7, 63}}) {
        SCOPED_TRACE(c.state);
        // The colours and justification start out different from the expected ones, so a match
        // shows that DrawButton set them itself.
        setcolor(4);
        setfillstyle(SOLID_FILL, 4);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        CButton b = emenu[2];
        DrawButton(&b, c.state);

        EXPECT_EQ(drawingState(),
                  (DrawingState{c.color, SOLID_FILL, 63, CENTER_TEXT, CENTER_TEXT}));
    }
}

TEST_F(ButtonsTest, EveryDrawingPairsCursorHideAndShow) {
    CButton* chain = createMenu(mmenu, 7);
    withCursorHiddenAndShown([&](int before) {
        // The counter must be back at its old value after each call; a hide without its show would
        // keep the cursor hidden, and the error would add up.
        for (int state : {kButtonRaised, kButtonPressed, kButtonHidden, 9}) {
            DrawButton(chain, state);
            EXPECT_EQ(platform::mouseCursorCounter(), before) << "state " << state;
        }
        showMenu(chain);
        EXPECT_EQ(platform::mouseCursorCounter(), before);
        hideMenu(chain);
        EXPECT_EQ(platform::mouseCursorCounter(), before);
    });
    deleteMenu(chain);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

struct Table {
    const char* name;
    const CButton* buttons;
    int count;
};
const Table kTables[] = {{"mmenu", mmenu, 7}, {"fmenu", fmenu, 3}, {"emenu", emenu, 3}};

TEST_F(ButtonsTest, ShowMenuDrawsEveryButtonOfTheChainRaisedAndLeavesBlue) {
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        fillSentinel();
        CButton* chain = createMenu(t.buttons, t.count);
        showMenu(chain);
        for (int i = 0; i < t.count; ++i) {
            const CButton& b = t.buttons[i];
            SCOPED_TRACE(i);
            // The two face corners tell raised from pressed, since a pressed face would leave both
            // at 9. The third sample is the rim's outer corner, the fourth lies in the cleared row
            // above it.
            EXPECT_EQ(px(b.left, b.top), 15);
            EXPECT_EQ(px(b.right, b.bottom), 15);
            EXPECT_EQ(px(b.right + 3, b.top - 2), 15);
            EXPECT_EQ(px(b.left, b.top - 3), 9);
            const LabelAt at = labelAt(b);
            EXPECT_TRUE(textIs(at.x, at.y, b.id, 1, 15));
        }
        EXPECT_EQ(drawingState().color, 1);
        EXPECT_EQ(drawingState().fillColor, 63);
        deleteMenu(chain);
    }
}

TEST_F(ButtonsTest, LabelsKeepTheirSpacesSoTheyCentreAsWritten) {
    // "Вставить     " is 13 bytes: centred on x = 140 it starts at 140 - 52 + 1.
    CButton b = emenu[0];
    ASSERT_EQ(std::string_view(b.id), std::string_view("Вставить     "_cp866));
    DrawButton(&b, kButtonRaised);
    // Trimming the five trailing spaces would leave 8 bytes and move the start to 140 - 32 + 1 =
    // 109.
    EXPECT_TRUE(textIs(89, 41, "Вставить     "_cp866, 1, 15));
    CButton f = fmenu[0];
    ASSERT_EQ(std::string_view(f.id), std::string_view("Новый        F1"_cp866));
    DrawButton(&f, kButtonRaised);
    EXPECT_TRUE(textIs(75 - 60 + 1, 41, "Новый        F1"_cp866, 1, 15));
}

TEST_F(ButtonsTest, HideMenuOfSubmenuClearsExactlyItsThreeAreasWithRims) {
    CButton* chain = createMenu(fmenu, 3);
    showMenu(chain);
    // Wipes what showMenu drew, so the cleared pixels found below can come only from hideMenu.
    fillSentinel();
    hideMenu(chain);
    EXPECT_TRUE(
        onlyAreas({{10, 32, 143, 55}, {10, 57, 143, 80}, {10, 82, 143, 105}}, 9, kSentinel));
    EXPECT_EQ(drawingState().color, 63);
    EXPECT_EQ(drawingState().fillColor, 63);
    deleteMenu(chain);
}

TEST_F(ButtonsTest, HideMenuFromAMiddleButtonClearsThatButtonAndThoseAfter) {
    CButton* chain = createMenu(emenu, 3);
    fillSentinel();
    // hideMenu follows the chain forward from the button it is given and must not go back through
    // prev: the first button's area, rows 32 to 55, stays sentinel.
    hideMenu(chain->next);
    EXPECT_TRUE(onlyAreas({{85, 57, 198, 80}, {85, 82, 198, 105}}, 9, kSentinel));
    deleteMenu(chain);
}

TEST_F(ButtonsTest, CreateMenuCopiesTheTableInOrderWithLinks) {
    CButton* chain = createMenu(mmenu, 7);
    std::vector<CButton*> seen;
    for (CButton* b = chain; b != nullptr; b = b->next)
        seen.push_back(b);
    ASSERT_EQ(seen.size(), 7u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i]->left, mmenu[i].left);
        EXPECT_EQ(seen[i]->top, mmenu[i].top);
        EXPECT_EQ(seen[i]->right, mmenu[i].right);
        EXPECT_EQ(seen[i]->bottom, mmenu[i].bottom);
        EXPECT_STREQ(seen[i]->id, mmenu[i].id);
        EXPECT_EQ(seen[i]->todo, mmenu[i].todo);
        EXPECT_EQ(seen[i]->prev, i == 0 ? nullptr : seen[i - 1]);
        // Distinct addresses show that the nodes are copies, so freeing the chain does not touch
        // the table.
        EXPECT_NE(seen[i], &mmenu[i]);
    }
    deleteMenu(chain);
}

TEST_F(ButtonsTest, CreateMenuWithOneOrNoButtonsGivesOneUnlinkedButton) {
    // Counts below 1 act as 1: the caller still gets a button built from entry 0, not null.
    for (int n : {1, 0, -3}) {
        SCOPED_TRACE(n);
        CButton* b = createMenu(fmenu, n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->next, nullptr);
        EXPECT_EQ(b->prev, nullptr);
        EXPECT_EQ(b->todo, 0x2001);
        EXPECT_STREQ(b->id, fmenu[0].id);
        deleteMenu(b);
    }
}

TEST_F(ButtonsTest, AnEmptyChainDrawsAndFreesNothing) {
    // What createMenu gives when not even one button could be allocated.
    fillSentinel();
    DrawButton(nullptr, kButtonRaised);
    showMenu(nullptr);
    hideMenu(nullptr);
    deleteMenu(nullptr);
    EXPECT_TRUE(onlyAreas({}, 0, kSentinel));
    // Still -1, so none of the four calls left an unmatched hide or show.
    EXPECT_EQ(platform::mouseCursorCounter(), -1);
}

TEST_F(ButtonsTest, DeleteMenuErasesTheChainBeforeFreeingIt) {
    CButton* chain = createMenu(mmenu, 3);
    showMenu(chain);
    fillSentinel();
    deleteMenu(chain); // the sanitizer build reports any button left behind
    // Columns 84 and 159 lie between the areas and must keep the sentinel.
    EXPECT_TRUE(onlyAreas({{10, 7, 83, 30}, {85, 7, 158, 30}, {160, 7, 233, 30}}, 9, kSentinel));
}

} // namespace
