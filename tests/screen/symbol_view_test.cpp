/*
 * Elements are drawn into the in-memory screen and the result is read back pixel by pixel: grid,
 * frame, body, texts, pins, and the erased view. A Symbol owns the pins that its CElement points
 * at, and SymbolViewTest::draw hands the element to drawElement after setting the global DELTA,
 * the step in pixels per unit. The expected coordinates follow from a body whose left edge is at x
 * = 480, which is three units wide and whose height is split around row 160. Since DELTA is shared
 * with other code, the fixture saves it before a test and puts it back afterwards.
 */
#include "screen/symbol_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "support/screen_checks.h"

namespace {

using namespace screen_checks;

// isInput is an int rather than a flag so that cases can pass 7 or -1; hight counts units down
// from the top of the body and may be negative.
struct Pin {
    int isInput;
    int hight;
};

// An element with its pins in a vector of its own, linked in order.
struct Symbol {
    CElement e{};
    std::vector<CKontact> pins;

    // The vector of pins may be empty, which leaves firstKont null and kNum 0.
    explicit Symbol(int hight, const char* ext = "", std::vector<Pin> p = {}) {
        e.eHight = std::int16_t(hight);
        // strncpy writes no terminator when the text fills its count, so the last byte is left out
        // and keeps the zero from e{}.
        std::strncpy(e.extInfo, ext, sizeof e.extInfo - 1);
        // The vector gets its final size before any address is taken. Growing it later would leave
        // prev, next and firstKont dangling, and a copied Symbol would still point at the pins of
        // the original.
        pins.resize(p.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            pins[i].IsInput = BOOL(p[i].isInput);
            pins[i].kHight = std::int16_t(p[i].hight);
            // For three pins the prev links are null, 0, 1 and the next links 1, 2, null.
            pins[i].prev = i == 0 ? nullptr : &pins[i - 1];
            pins[i].next = i + 1 == p.size() ? nullptr : &pins[i + 1];
        }
        e.firstKont = pins.empty() ? nullptr : &pins[0];
        // Matches the length of the list by default; the pin count test overwrites it after
        // construction.
        e.kNum = std::int16_t(p.size());
    }
};

class SymbolViewTest : public FreshScreen {
  protected:
    void SetUp() override {
        FreshScreen::SetUp();
        savedDelta_ = DELTA;
    }
    void TearDown() override {
        DELTA = savedDelta_;
        FreshScreen::TearDown();
    }
    // Returns with DELTA still set to the given value, which the test of steps below one relies
    // on.
    static void draw(Symbol& s, int delta) {
        DELTA = std::int16_t(delta);
        drawElement(&s.e);
    }

  private:
    std::int16_t savedDelta_ = 10;
};

// The view's inside (331..629, 11..310) as the grid leaves it at step d.
int gridColor(int x, int y, int d) {
    // Lines are counted from the frame at 330, which is itself excluded. At d = 10 the first is
    // 340, and 630 is no line although 300 divides by 10.
    const bool vertical = x > 330 && x < 630 && (x - 330) % d == 0;
    const bool horizontal = y > 10 && y < 310 && (y - 10) % d == 0;
    return vertical || horizontal ? 7 : 9;
}

TEST_F(SymbolViewTest, GridLinesAtStepTenAndNinetyNine) {
    struct Case {
        int delta;
        std::vector<int> xs, ys;
    };
    std::vector<int> xs10, ys10;
    // The loop stops at 620, as the right edge at 630 carries no grid line; 340 to 620 makes the
    // 29 lines asserted below.
    for (int v = 340; v <= 620; v += 10)
        xs10.push_back(v);
    for (int v = 20; v <= 300; v += 10)
        ys10.push_back(v);
    ASSERT_EQ(xs10.size(), 29u);
    // At step 99 the lines are 330 + 99 = 429, 528 and 627 across, and 10 + 99 = 109, 208 and 307
    // down. The second case is drawn over the first, so a leftover line of step 10 would show up
    // too.
    for (const Case& c : {Case{10, xs10, ys10}, Case{99, {429, 528, 627}, {109, 208, 307}}}) {
        SCOPED_TRACE(c.delta);
        Symbol s(0); // the body is one white row at y = 160 from x = 480
        draw(s, c.delta);

        // Row 15 and column 335 lie between grid lines at both steps, so a grey pixel found there
        // belongs to a line crossing them.
        std::vector<int> greyX, greyY;
        for (int x = 331; x <= 630; ++x)
            if (px(x, 15) == 7)
                greyX.push_back(x);
        for (int y = 11; y <= 310; ++y)
            if (px(335, y) == 7)
                greyY.push_back(y);
        EXPECT_EQ(greyX, c.xs);
        EXPECT_EQ(greyY, c.ys);

        int wrong = 0;
        for (int y = 11; y <= 310; ++y)
            for (int x = 331; x <= 630; ++x)
                if (!(y == 160 && x >= 480) && px(x, y) != gridColor(x, y, c.delta))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SymbolViewTest, FrameIsDarkAtTopLeftAndWhiteAtBottomRight) {
    // Filling the screen first makes pixels that the drawing leaves alone recognisable, such as
    // the corner (631, 311), which neither white line reaches.
    fillSentinel();
    Symbol s(0);
    draw(s, 10);
    EXPECT_TRUE(areaIs({330, 10, 630, 10}, 8));
    EXPECT_TRUE(areaIs({330, 10, 330, 310}, 8));
    EXPECT_TRUE(areaIs({631, 10, 631, 310}, 15));
    EXPECT_TRUE(areaIs({330, 311, 630, 311}, 15));
    EXPECT_EQ(px(631, 311), kSentinel);
    EXPECT_EQ(px(329, 10), kSentinel);
    EXPECT_EQ(px(330, 9), kSentinel);
}

TEST_F(SymbolViewTest, BodyRowsFollowTheHeightWithTheOddUnitBelowTheCentre) {
    struct Case {
        int hight, top, bottom;
    };
    // The top is 160 - (hight / 2) * 10 with integer division, and the bottom is hight * 10 below
    // it. For 5 that gives 160 - 20 = 140 and 140 + 50 = 190, so three units lie below the centre
    // and two above.
    for (Case c : {Case{4, 140, 180}, Case{5, 140, 190}, Case{1, 160, 170}, Case{0, 160, 160},
                   Case{40, -40, 360}}) {
        SCOPED_TRACE(c.hight);
        int gd = DETECT, gm = 0;
        // Starts each case on a cleared screen, so a taller body from the case before can't
        // satisfy or spoil the checks.
        initgraph(&gd, &gm, "");
        Symbol s(c.hight);
        draw(s, 10);
        // Height 40 reaches from -40 to 360, and only its rows from 0 on can be read back.
        const int top = std::max(c.top, 0), bottom = std::min(c.bottom, 479);
        EXPECT_TRUE(areaIs({480, top, 510, bottom}, 15));
        if (c.top > 0) {
            EXPECT_NE(px(495, c.top - 1), 15);
        }
        if (c.bottom < 479) {
            EXPECT_NE(px(495, c.bottom + 1), 15);
        }
        EXPECT_NE(px(479, top), 15);
        EXPECT_NE(px(511, top), 15);
    }
}

TEST_F(SymbolViewTest, NothingIsClippedToTheView) {
    // The top is 160 - 20 * 10 = -40, so the pin at 38 lands on -40 + 380 = 340.
    Symbol s(40, "X", {{0, 38}});
    draw(s, 10); // body rows -40..360, the pin at y = 340, below the frame
    EXPECT_EQ(px(495, 0), 15);
    EXPECT_EQ(px(495, 340), 15);
    EXPECT_EQ(px(460, 350), 7); // additional field
    EXPECT_TRUE(areaIs({510, 340, 520, 340}, 8));
}

TEST_F(SymbolViewTest, InfoLinesStepByAQuarterOfTheBodyComputedFirst) {
    // eHight 5 at step 10: (50 / 4) = 12, so the rows are 142, 154, 166, 178 (not 167, 179).
    Symbol s(5);
    std::strcpy(s.e.eInfo[0], "AB");
    std::strcpy(s.e.eInfo[1], "CD");
    std::strcpy(s.e.eInfo[2], "EF");
    std::strcpy(s.e.eInfo[3], "GHI");
    draw(s, 10);
    // Text starts two pixels inside the body's corner (480, 140), hence x = 482 and a first row of
    // 142; the fourth is 142 + 3 * 12 = 178.
    EXPECT_TRUE(textIs(482, 142, "AB", 8, 15));
    EXPECT_TRUE(textIs(482, 154, "CD", 8, 15));
    EXPECT_TRUE(textIs(482, 166, "EF", 8, 15));
    EXPECT_TRUE(textIs(482, 178, "GHI", 8, 15));
}

TEST_F(SymbolViewTest, AdditionalFieldIsGreyLeftOfTheBodyWithItsText) {
    Symbol s(5, "XY");
    draw(s, 10);
    EXPECT_TRUE(textIs(452, 142, "XY", 8, 7));
    // The cells of the two characters are left out of the check for plain grey, since they hold
    // pixels of the text colour.
    const Rect text = textArea(452, 142, 2);
    for (int y = 140; y <= 190; ++y)
        for (int x = 450; x <= 479; ++x)
            if (!text.contains(x, y)) {
                ASSERT_EQ(px(x, y), 7) << x << ", " << y;
            }
    EXPECT_TRUE(areaIs({480, 140, 480, 190}, 15)); // the body covers the shared edge
    EXPECT_EQ(px(449, 145), 9);                    // the field starts at x = 450

    // Drawn over the first symbol without clearing the screen: the pixel goes back to 9 only if
    // drawing repaints the view, and an empty extInfo adds no field.
    Symbol plain(5);
    draw(plain, 10);
    EXPECT_EQ(px(465, 145), 9);
}

TEST_F(SymbolViewTest, PinsAtTheRowsOfTheFormula) {
    struct Case {
        const char* what;
        int delta, hight;
        const char* ext;
        Pin pin;
        int x1, x2, y;
    };
    // The row is 160 - (hight / 2) * delta + pin * delta; at step 12 with height 5 and pin 2 that
    // is 160 - 24 + 24 = 160. An output runs from 480 + 3 * delta for one unit. An input ends at
    // 480, or three units further left with a field: at step 12 it ends at 480 - 36 = 444 and
    // starts at 432.
    const Case cases[] = {
        {"input", 10, 4, "", {1, 1}, 470, 480, 150},
        {"input with field", 10, 4, "A", {1, 1}, 440, 450, 150},
        {"output", 10, 4, "", {0, 2}, 510, 520, 160},
        {"output with field", 10, 4, "A", {0, 2}, 510, 520, 160},
        {"IsInput 7 is an output", 10, 4, "", {7, 2}, 510, 520, 160},
        {"IsInput -1 is an output", 10, 4, "A", {-1, 3}, 510, 520, 170},
        {"top edge", 10, 4, "", {1, 0}, 470, 480, 140},
        {"bottom edge", 10, 4, "", {0, 4}, 510, 520, 180},
        {"above the body", 10, 4, "", {1, -3}, 470, 480, 110},
        {"below the body", 10, 4, "", {0, 12}, 510, 520, 260},
        {"below the view", 10, 4, "", {0, 20}, 510, 520, 340},
        {"step 12", 12, 5, "", {1, 2}, 468, 480, 160},
        {"step 12 with field", 12, 5, "B", {1, 2}, 432, 444, 160},
        {"step 7 output", 7, 3, "", {0, 3}, 501, 508, 174},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        Symbol s(c.hight, c.ext, {c.pin});
        draw(s, c.delta);
        EXPECT_TRUE(areaIs({c.x1, c.y, c.x2, c.y}, 8));
        // The neighbours on both sides must differ, which fixes the length of the pin at exactly
        // one unit.
        EXPECT_NE(px(c.x1 - 1, c.y), 8);
        EXPECT_NE(px(c.x2 + 1, c.y), 8);
    }
}

TEST_F(SymbolViewTest, EveryPinOfTheListIsDrawnAndTheCursorEndsPastTheLast) {
    Symbol s(6, "", {{1, 1}, {1, 5}, {0, 3}});
    draw(s, 10);
    // Height 6 puts the top at 130, so pins 1, 5 and 3 land on rows 140, 180 and 160.
    EXPECT_TRUE(areaIs({470, 140, 480, 140}, 8));
    EXPECT_TRUE(areaIs({470, 180, 480, 180}, 8));
    EXPECT_TRUE(areaIs({510, 160, 520, 160}, 8));
    EXPECT_EQ(s.e.curKont, nullptr);
}

TEST_F(SymbolViewTest, PinCountGovernsHowManyPinsAreDrawn) {
    struct Case {
        int kNum;
        bool first, second;
    };
    // Drawing stops at whichever ends first, the count or the list: 1 leaves out the second pin,
    // and 5 must not run past the null next of the last one.
    for (Case c : {Case{0, false, false}, Case{-2, false, false}, Case{1, true, false},
                   Case{2, true, true}, Case{5, true, true}}) { // 5: more than the list holds
        SCOPED_TRACE(c.kNum);
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        Symbol s(4, "", {{0, 1}, {0, 3}});
        s.e.kNum = std::int16_t(c.kNum);
        draw(s, 10);
        // x = 515 is the middle of an output pin (510 to 520); with the top at 140, pins 1 and 3
        // are on rows 150 and 170.
        EXPECT_EQ(px(515, 150) == 8, c.first);
        EXPECT_EQ(px(515, 170) == 8, c.second);
    }
}

TEST_F(SymbolViewTest, LeavesDarkGreyWhiteFillLeftTopAndPairsTheCursor) {
    withCursorHiddenAndShown([](int before) {
        Symbol s(4, "A", {{1, 1}});
        draw(s, 10);
        // An equal counter before and after means that each hiding of the cursor was matched by a
        // showing.
        EXPECT_EQ(platform::mouseCursorCounter(), before);
        EXPECT_EQ(drawingState(), (DrawingState{8, SOLID_FILL, 63, LEFT_TEXT, TOP_TEXT}));
        hideElement();
        EXPECT_EQ(platform::mouseCursorCounter(), before);
    });
}

TEST_F(SymbolViewTest, HideElementErasesTheViewWithItsFrame) {
    Symbol s(4);
    draw(s, 10);
    // Filling after the draw leaves only what hideElement itself paints to be seen. The fill
    // colour 4 set next must not leak into that result.
    fillSentinel();
    setfillstyle(SOLID_FILL, 4);
    hideElement();
    // The erased area begins one pixel above and left of the frame, at (329, 9), and ends on its
    // lower right corner.
    EXPECT_TRUE(onlyAreas({{329, 9, 631, 311}}, 9, kSentinel));
    EXPECT_EQ(drawingState().fillColor, 63);
}

TEST_F(SymbolViewTest, StepBelowOneIsDrawnAsStepOne) {
    for (int delta : {0, -5}) {
        SCOPED_TRACE(delta);
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        Symbol s(4, "", {{1, 2}});
        draw(s, delta);                                // must return
        EXPECT_TRUE(areaIs({331, 11, 479, 157}, 7));   // every row and column a grid line
        // The body spans x 480 to 483 and y 160 - 2 = 158 to 162. The check starts at 481 because
        // the pin at 158 + 2 = 160 covers one pixel of column 480.
        EXPECT_TRUE(areaIs({481, 158, 483, 162}, 15)); // body 4 x 3 units of 1 pixel
        EXPECT_TRUE(areaIs({479, 160, 480, 160}, 8));  // the input pin
        EXPECT_EQ(px(478, 160), 7);
        EXPECT_EQ(DELTA, delta); // the editor's scale is not touched
    }
}

TEST_F(SymbolViewTest, HugeElementAtTheLargestStepRunsAndCoversTheScreenColumn) {
    // 9999 units of 99 pixels: 16-bit coordinates would wrap around; int ones reach far past
    // every edge, so body and field cover their columns from top to bottom, and the third
    // info line lands at y0 + 2 * (9999 * 99 / 4) + 2 = 211.
    Symbol s(9999, "Z", {{1, 30000}, {0, -30000}, {0, 5000}, {0, 32767}, {1, -32768}});
    std::strcpy(s.e.eInfo[2], "Q");
    // Here y0 = 160 - 4999 * 99 = -494741. Pin 5000 does fall on a visible row, -494741 + 495000 =
    // 259, but as an output it starts at 480 + 297 = 777, right of the screen.
    draw(s, 99);
    EXPECT_TRUE(textIs(482, 211, "Q", 8, 15));
    EXPECT_TRUE(areaIs({480, 0, 481, 479}, 15));
    // Columns 482 to 489 are skipped because the letter stands there.
    EXPECT_TRUE(areaIs({490, 0, 639, 479}, 15));
    // The field is three units wide, so it begins at 480 - 297 = 183.
    EXPECT_TRUE(areaIs({183, 0, 479, 479}, 7));
    EXPECT_EQ(px(182, 240), 0);
}

} // namespace
