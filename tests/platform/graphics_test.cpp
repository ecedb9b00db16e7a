/*
 * Checks the BGI-style drawing calls pixel by pixel: colours, bars, lines, text, the dirty flag
 * and pictures off the screen. Most tests run in a fixture that calls initgraph and then floods
 * the screen with a marker colour, so a pixel that still holds the marker was not drawn on. A test
 * sets colours and styles first, draws, and then reads palette indices back from the framebuffer.
 * The drawing calls go to whichever framebuffer is active, and a PainterScope redirects them for
 * as long as it lives. Loops over cases repaint the picture before each case, so that no pixels
 * carry over.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "platform/draw/font.h"
#include "platform/draw/framebuffer.h"
#include "platform/draw/graphics.h"
#include "support/screen_checks.h"

namespace {

using platform::Framebuffer;
using screen_checks::areaIs;
using screen_checks::countColor;
using screen_checks::countNot;
using screen_checks::Rect;
using screen_checks::textArea;
using screen_checks::textIs;
using Points = std::set<std::pair<int, int>>;

// A colour no test draws with, so that untouched pixels show.
constexpr std::uint8_t kUntouched = 12;
// The corners are inclusive: 640 columns by 480 rows.
constexpr Rect kScreen{0, 0, 639, 479};

// The order in SetUp matters: initgraph clears the screen to index 0 and resets the drawing
// settings, so the marker colour has to be filled in after it.
class Graphics : public testing::Test {
  protected:
    void SetUp() override {
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        screen().fill(kUntouched);
    }
    // Asks for the active framebuffer on each call, so inside a PainterScope this is the scope's
    // picture and not the screen.
    static Framebuffer& screen() { return platform::activeFramebuffer(); }

    // Every pixel of `fb` in `color`, as a set of points.
    static Points pointsOf(const Framebuffer& fb, int color) {
        // A set makes the comparison independent of scan order. Points are in the framebuffer's
        // own coordinates, from minX and minY, which need not be 0.
        Points points;
        for (int y = fb.minY(); y <= fb.maxY(); ++y)
            for (int x = fb.minX(); x <= fb.maxX(); ++x)
                if (fb.at(x, y) == color)
                    points.insert({x, y});
        return points;
    }
};

// --- mode and defaults ------------------------------------------------------------------

TEST_F(Graphics, InitgraphReportsVgaHiAndRestoresEveryDefault) {
    setcolor(4);
    setfillstyle(EMPTY_FILL, 2);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    setbkcolor(9);
    bar(0, 0, 639, 479);
    Framebuffer offscreen(10, 10);
    // This scope is still open when initgraph runs below, so the test also covers initgraph taking
    // drawing back from an offscreen picture.
    platform::PainterScope drawingOffscreen(offscreen);

    // initgraph writes the driver and the mode it chose through these pointers, so gd has to be
    // set to DETECT again before each call.
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    EXPECT_NE(&platform::activeFramebuffer(), &offscreen); // graphics start on the screen
    EXPECT_EQ(gd, VGA);
    EXPECT_EQ(gm, VGAHI);
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getcolor(), 15);
    EXPECT_EQ(getbkcolor(), 0);
    fillsettingstype fill{};
    getfillsettings(&fill);
    EXPECT_EQ(fill.pattern, SOLID_FILL);
    EXPECT_EQ(fill.color, 15);
    textsettingstype text{};
    gettextsettings(&text);
    EXPECT_EQ(text.charsize, 1);
    EXPECT_EQ(text.horiz, LEFT_TEXT);
    EXPECT_EQ(text.vert, TOP_TEXT);
    EXPECT_EQ(screen().width(), 640);
    EXPECT_EQ(screen().height(), 480);
    EXPECT_TRUE(areaIs(screen(), kScreen, 0));
}

TEST_F(Graphics, RegisteringTheDriverGivesADriverNumberAndDrawsNothing) {
    // SetUp has left the frame dirty. Clearing the flag first means that a dirty frame afterwards
    // could come only from the registration.
    platform::markFramePresented();
    EXPECT_GE(registerbgidriver(EGAVGA_driver), 0);
    EXPECT_FALSE(platform::frameDirty());
    EXPECT_EQ(countNot(screen(), kScreen, kUntouched), 0);
}

TEST_F(Graphics, ClosegraphKeepsThePixels) {
    setfillstyle(SOLID_FILL, 4);
    bar(10, 10, 20, 20);
    closegraph();
    EXPECT_EQ(screen().at(15, 15), 4);
    EXPECT_EQ(screen().at(21, 15), kUntouched);
}

// --- colours ----------------------------------------------------------------------------

TEST_F(Graphics, ColoursShowTheirLowFourBitsAndReadBackAsPassed) {
    // `shown` is `passed` & 15: 56 is 0x38 and shows as 8, 63 is 0x3F and shows as 15. The getters
    // must still return the full number, so the masking may not happen where the setting is
    // stored.
    struct Case {
        int passed, shown;
    };
    for (Case c : {Case{56, 8}, {57, 9}, {58, 10}, {61, 13}, {62, 14}, {63, 15}, {7, 7}, {1, 1}}) {
        SCOPED_TRACE(c.passed);
        setcolor(c.passed);
        setfillstyle(SOLID_FILL, c.passed);
        EXPECT_EQ(getcolor(), c.passed);
        fillsettingstype fill{};
        getfillsettings(&fill);
        EXPECT_EQ(fill.color, c.passed);

        bar(10, 10, 12, 12);
        line(20, 10, 30, 10);
        bar3d(40, 10, 50, 20, 3, 1);
        // 0xDB is the full block, which sets all of its 8 x 8 cell. The pixel (64, 14) checked
        // below therefore lies in the glyph whatever the font's letters look like.
        outtextxy(60, 10, "\xDB");
        EXPECT_EQ(screen().at(11, 11), c.shown);
        EXPECT_EQ(screen().at(25, 10), c.shown);
        EXPECT_EQ(screen().at(40, 15), c.shown); // outline
        EXPECT_EQ(screen().at(45, 15), c.shown); // fill
        EXPECT_EQ(screen().at(64, 14), c.shown);
    }
}

// Pixels keep index 0, and displayColor replaces that index with the background only when the
// colour is looked up. The background is masked as well: 57 & 15 is 9, so 57 and 9 give the same
// colour. Other indices ignore the background.
TEST_F(Graphics, BackgroundColourChangesWhatIndexZeroShowsNotThePixels) {
    cleardevice();
    setbkcolor(9);
    EXPECT_EQ(getbkcolor(), 9);
    EXPECT_TRUE(areaIs(screen(), kScreen, 0));
    EXPECT_EQ(platform::displayColor(0, getbkcolor()), platform::kEgaPalette[9]);
    EXPECT_EQ(platform::displayColor(0, 57), platform::kEgaPalette[9]);
    EXPECT_EQ(platform::displayColor(4, 9), platform::kEgaPalette[4]);
    EXPECT_EQ(platform::displayColor(15, 9), (platform::Rgb{0xFF, 0xFF, 0xFF}));
}

// The pixels must become 0 and not 9, or a later setbkcolor would no longer change the cleared
// area.
TEST_F(Graphics, CleardeviceFillsWithIndexZero) {
    setbkcolor(9);
    cleardevice();
    EXPECT_TRUE(areaIs(screen(), kScreen, 0));
}

// --- bar --------------------------------------------------------------------------------

TEST_F(Graphics, BarFillsBothCornersAndNothingElse) {
    // il, it, ir and ib are the inclusive corners left after swapping and clipping. The status bar
    // case asks for column 640 and row 480 but covers 0..639 by 460..479, which is 12800 pixels.
    struct Case {
        int l, t, r, b;
        int pattern, color, shown;
        int il, it, ir, ib; // what it covers on the screen
    };
    const Case cases[] = {
        {100, 100, 110, 105, SOLID_FILL, 4, 4, 100, 100, 110, 105},
        {50, 60, 50, 60, SOLID_FILL, 63, 15, 50, 60, 50, 60},       // one pixel
        {110, 105, 100, 100, SOLID_FILL, 2, 2, 100, 100, 110, 105}, // corners swapped
        {200, 200, 210, 210, EMPTY_FILL, 4, 0, 200, 200, 210, 210}, // background
        {0, 460, 640, 480, SOLID_FILL, 56, 8, 0, 460, 639, 479},    // the status bar
        {-5, -5, 3, 2, SOLID_FILL, 1, 1, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "-" << c.r << "," << c.b);
        screen().fill(kUntouched);
        setfillstyle(c.pattern, c.color);
        // No case shows colour 5, so an outline drawn by bar in the line colour would fail the
        // check.
        setcolor(5);
        bar(c.l, c.t, c.r, c.b);
        EXPECT_TRUE(areaIs(screen(), {c.il, c.it, c.ir, c.ib}, c.shown));
        // Both corners count, hence the + 1. areaIs proves the inside, and the equal count over
        // the whole screen proves that nothing outside was touched.
        const int area = (c.ir - c.il + 1) * (c.ib - c.it + 1);
        EXPECT_EQ(countNot(screen(), kScreen, kUntouched), area);
    }
}

// INT_MAX - INT_MIN does not fit in an int, so a width computed before the corners are clipped to
// the screen would overflow.
TEST_F(Graphics, BarWithHugeCoordinatesFillsTheScreen) {
    setfillstyle(SOLID_FILL, 2);
    bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_TRUE(areaIs(screen(), kScreen, 2));
}

// --- bar3d ------------------------------------------------------------------------------

TEST_F(Graphics, Bar3dFillsOutlinesAndDrawsTheRim) {
    // (l, t, r, b) = (100, 100, 200, 150), depth 3: the rim rises 2 rows.
    constexpr int kFill = 15, kEdge = 2, kNone = kUntouched;
    struct Pixel {
        int x, y, color;
    };
    // The slants follow the same error walk as line. From (200, 150) to (203, 148) the error
    // starts at 3 / 2 = 1 and goes to -1, so the row steps up at once. That gives (201, 149),
    // (202, 149) and (203, 148). The kNone entries also show that the faces between body and rim
    // are not filled.
    const Pixel withTop[] = {
        {101, 101, kFill}, {199, 149, kFill}, {150, 125, kFill}, // fill
        {100, 100, kEdge}, {200, 100, kEdge}, {100, 150, kEdge}, // outline corners
        {200, 150, kEdge}, {150, 100, kEdge}, {150, 150, kEdge}, // outline edges
        {100, 125, kEdge}, {200, 125, kEdge},                    //
        {201, 149, kEdge}, {202, 149, kEdge}, {203, 148, kEdge}, // (r, b)-(r+3, b-2)
        {203, 120, kEdge}, {203, 98, kEdge},                     // right side of the rim
        {150, 98, kEdge},  {103, 98, kEdge},                     // top of the rim
        {101, 99, kEdge},  {102, 99, kEdge},                     // (l+3, t-2)-(l, t)
        {201, 99, kEdge},  {202, 99, kEdge},                     // (r, t)-(r+3, t-2)
        {201, 150, kNone}, {203, 150, kNone}, {203, 149, kNone}, // under the lower rim
        {100, 98, kNone},  {102, 98, kNone},  {100, 99, kNone},  // left of the top rim
        {204, 98, kNone},  {201, 125, kNone}, {150, 99, kNone},  // between rim and body
        {99, 125, kNone},  {150, 151, kNone}, {150, 97, kNone},  // outside
    };
    setcolor(kEdge);
    setfillstyle(SOLID_FILL, 63);
    bar3d(100, 100, 200, 150, 3, 1);
    for (const Pixel& p : withTop)
        EXPECT_EQ(screen().at(p.x, p.y), p.color) << "(" << p.x << ", " << p.y << ")";

    // Nothing outside (l, t-2)-(r+3, b).
    EXPECT_EQ(countNot(screen(), kScreen, kUntouched),
              countNot(screen(), {100, 98, 203, 150}, kUntouched));
}

// With the last argument 0, the two upper slants and the horizontal stroke at t - 2 go. The right
// side and the lower slant are drawn either way.
TEST_F(Graphics, Bar3dWithoutTopLeavesTheTopRimOut) {
    setcolor(2);
    setfillstyle(SOLID_FILL, 63);
    bar3d(100, 100, 200, 150, 3, 0);
    EXPECT_EQ(screen().at(203, 120), 2);         // right side stays
    EXPECT_EQ(screen().at(202, 149), 2);         // lower slant stays
    EXPECT_EQ(screen().at(150, 98), kUntouched); // top of the rim
    EXPECT_EQ(screen().at(101, 99), kUntouched);
    EXPECT_EQ(screen().at(201, 99), kUntouched);
    EXPECT_EQ(screen().at(150, 100), 2); // the outline's top edge is not the rim
}

// EMPTY_FILL paints index 0 whatever the fill colour is, here 4. The fill covers 11..19 only,
// because the outline in the line colour occupies 10 and 20.
TEST_F(Graphics, Bar3dFillUsesTheFillPattern) {
    setcolor(1);
    setfillstyle(EMPTY_FILL, 4);
    bar3d(10, 10, 20, 20, 3, 1);
    EXPECT_TRUE(areaIs(screen(), {11, 11, 19, 19}, 0));
    EXPECT_EQ(screen().at(10, 10), 1);
}

// --- line -------------------------------------------------------------------------------

TEST_F(Graphics, LinesDrawExactlyTheirPixelsWithBothEnds) {
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    // The order of the ends matters. (0, 0)-(4, 2) passes through (1, 0) and (3, 1), while (4,
    // 2)-(0, 0) passes through (3, 2) and (1, 1), because ties round away from the start in
    // opposite directions. Swapping the ends to simplify the drawing would change pixels.
    // Horizontal and vertical lines come out the same both ways.
    const Case cases[] = {
        {10, 20, 14, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
        {14, 20, 10, 20, {{10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20}}},
        {7, 3, 7, 6, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
        {7, 6, 7, 3, {{7, 3}, {7, 4}, {7, 5}, {7, 6}}},
        {5, 5, 5, 5, {{5, 5}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
        {10, 10, 12, 16, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {11, 14}, {12, 15}, {12, 16}}},
        {3, 9, 0, 10, {{3, 9}, {2, 9}, {1, 10}, {0, 10}}},
        {639, 479, 639, 479, {{639, 479}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        screen().fill(0);
        setcolor(4);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pointsOf(screen(), 4), c.expected);
    }
}

// The unclipped line, step by step: the error walk started at half the major difference.
Points referenceLine(long long x1, long long y1, long long x2, long long y2,
                     const Framebuffer& fb) {
    Points points;
    // The major axis is the longer one and moves a pixel every round; the minor axis moves only
    // when the error runs out. On a tie x is the major axis.
    const long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    long long err = major / 2, x = x1, y = y1;
    // Runs major + 1 rounds so that both ends are included. A line from -3000000 to 3000000 takes
    // 6000001 rounds, so this walk does not suit lines over the whole int range.
    for (long long i = 0; i <= major; ++i) {
        // Points outside are skipped, but the walk goes on unchanged. This is what makes the
        // result the unclipped line seen through the picture's edges.
        if (fb.contains(int(x), int(y)))
            points.insert({int(x), int(y)});
        (xMajor ? x : y) += xMajor ? sx : sy;
        // For (0, 0)-(4, 2) the error starts at 2 and becomes 0, which is not negative, so y stays
        // at 0 for x = 1. It then becomes -2, so y moves to 1 for x = 2 and the error returns to
        // 2.
        err -= minor;
        if (err < 0) {
            (xMajor ? y : x) += xMajor ? sy : sx;
            err += major;
        }
    }
    return points;
}

TEST_F(Graphics, ClippedLinesKeepThePixelsOfTheUnclippedLine) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // Clipping has to keep the error the full line has at the edge. In (-1000, 200)-(2000, 201)
    // the error starts at 1500 and turns negative after 1501 steps, so the row changes at x = 501.
    // A fresh line between the clipped ends (0, 200) and (639, 201) would change it at x = 320.
    // Two of the cases lie one pixel outside the screen and must draw nothing.
    std::vector<Case> cases = {
        {-3000000, 100, 3000000, 100},
        {320, -3000000, 320, 3000000},
        {-3000000, -5, 3000000, 470},
        {-3000000, 2999999, 3000000, -3000000},
        {10, -3000000, 600, 3000000},
        {-1000, 200, 2000, 201},
        {-20, -20, 700, 500},
        {639, -1, 700, 1000000},
        {-1, 0, -1, 479},
        {0, 480, 639, 480},
        {-2000000, 3000000, 20, 1},
        {100, 3000000, 101, -3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        screen().fill(0);
        setcolor(14);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(pointsOf(screen(), 14), referenceLine(c.x1, c.y1, c.x2, c.y2, screen()));
    }
}

TEST_F(Graphics, LinesClipExactlyAtEveryEdgeOfAPicture) {
    Framebuffer window(64, 48, -300, -200); // x 300..363, y 200..247
    platform::PainterScope drawingInWindow(window);
    // Set after the scope is opened, since a new scope starts with its own default colour.
    setcolor(3);
    std::mt19937 random(866);
    // The ranges reach at least 50 pixels past each side of the picture, so lines enter and leave
    // over all four edges, and some miss it. The fixed seed repeats the same lines on each run.
    std::uniform_int_distribution<int> x(240, 420), y(150, 300);
    for (int i = 0; i < 2000; ++i) {
        const int x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
        SCOPED_TRACE(testing::Message() << x1 << "," << y1 << "-" << x2 << "," << y2);
        window.fill(0);
        line(x1, y1, x2, y2);
        // An ASSERT stops at the first wrong line, whose ends the trace prints, instead of
        // reporting up to 2000 failures.
        ASSERT_EQ(pointsOf(window, 3), referenceLine(x1, y1, x2, y2, window));
    }
}

TEST_F(Graphics, LinesOverTheWholeIntRange) {
    setcolor(2);
    // Both differences are 4294967295, too large for an int. Since x equals y all along, the
    // visible part is (0, 0)-(479, 479), ended by the screen's height.
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Points diagonal;
    for (int i = 0; i <= 479; ++i)
        diagonal.insert({i, i});
    EXPECT_EQ(pointsOf(screen(), 2), diagonal);

    screen().fill(0);
    line(INT_MAX, 7, INT_MIN, 7);
    line(5, INT_MIN, 5, INT_MAX);
    EXPECT_TRUE(areaIs(screen(), {0, 7, 639, 7}, 2));
    EXPECT_TRUE(areaIs(screen(), {5, 0, 5, 479}, 2));
    // The two lines cross at (5, 7), which is counted once: 640 + 480 - 1 = 1119.
    EXPECT_EQ(countColor(screen(), kScreen, 2), 640 + 480 - 1);

    screen().fill(0);
    line(INT_MIN, INT_MAX, INT_MAX, INT_MIN); // runs through (0, -1) and (-1, 0): off screen
    line(INT_MAX, INT_MAX, INT_MAX - 5, INT_MIN);
    EXPECT_EQ(countColor(screen(), kScreen, 2), 0);
}

// --- text -------------------------------------------------------------------------------

TEST_F(Graphics, FontHasAFullBlockAndLetters) {
    // A glyph is 8 bytes, one for each row from the top, so character c starts at c * 8. In the
    // full block each row is 0xFF.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(platform::kFont8x8[219 * 8 + row], 0xFF) << row;
    int set = 0;
    for (int row = 0; row < 8; ++row)
        set += std::popcount(platform::kFont8x8['A' * 8 + row]);
    EXPECT_GT(set, 10);
    // The Cyrillic half is there too.
    set = 0;
    for (int row = 0; row < 8; ++row)
        set += std::popcount(platform::kFont8x8[0x9F * 8 + row]); // Я
    EXPECT_GT(set, 10);
}

// The console font the editor's font is made from (PSF1: a 4-byte header, then 8 bytes a
// glyph), unpacked by gzip.
std::vector<std::uint8_t> consoleFontGlyphs() {
    // Returns an empty vector when the pipe cannot be opened or the font is too short. The caller
    // must check the size before indexing.
    std::vector<std::uint8_t> bytes;
    FILE* pipe = popen(("gzip -dc '" + std::string(SYMED_FONT_PSF) + "'").c_str(), "r");
    if (!pipe)
        return bytes;
    // The value stays an int until it has been compared with EOF. Narrowed to a byte first, 0xFF
    // in the font could not be told from the end of the data.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        bytes.push_back(std::uint8_t(c));
    pclose(pipe);
    // 4 + 2048 = 2052 bytes are needed. Anything after the 256th glyph is left out of the result.
    if (bytes.size() < 4 + 256 * 8)
        return {};
    return {bytes.begin() + 4, bytes.begin() + 4 + 256 * 8};
}

// Bytes 0xF2..0xF7 are code page 866's Є є Ї ї Ў ў, drawn in the font's manner (the
// console font has ≥ ≤ ⌠ ⌡ ÷ ≈ there, from an older code page); every other glyph is the
// console font's.
TEST_F(Graphics, FontDrawsCodePage866sUkrainianAndBelarusianLetters) {
    // One string for each row, '#' for a set pixel. Bit 7 is the leftmost pixel, so "..####.."
    // stands for the byte 0x3C.
    const char* const glyphs[6][8] = {
        {"..####..", ".##..##.", ".##.....", ".#####..", ".##.....", ".##..##.", "..####..",
         "........"},
        {"........", "........", "..####..", ".##..##.", ".####...", ".##..##.", "..####..",
         "........"},
        {".#..#...", "........", ".####...", "..##....", "..##....", "..##....", ".####...",
         "........"},
        {".#..#...", "........", ".###....", "..##....", "..##....", "..##....", ".####...",
         "........"},
        {".#....#.", "..####..", ".##..##.", ".##..##.", "..#####.", ".....##.", ".#####..",
         "........"},
        {"..#..#..", "...##...", ".##..##.", ".##..##.", "..#####.", ".....##.", "..####..",
         "........"},
    };
    for (int g = 0; g < 6; ++g)
        for (int row = 0; row < 8; ++row) {
            std::string drawn;
            for (int bit = 7; bit >= 0; --bit)
                drawn += platform::kFont8x8[(0xF2 + g) * 8 + row] >> bit & 1 ? '#' : '.';
            EXPECT_EQ(drawn, glyphs[g][row]) << "glyph " << std::hex << 0xF2 + g << " row " << row;
        }
    const std::vector<std::uint8_t> console = consoleFontGlyphs();
    // This has to be an ASSERT: with an empty font the loop below would read past the end of the
    // vector.
    ASSERT_EQ(console.size(), 256u * 8) << SYMED_FONT_PSF;
    for (int c = 0; c < 256; ++c) {
        if (c >= 0xF2 && c <= 0xF7)
            continue;
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(platform::kFont8x8[c * 8 + row], console[c * 8 + row])
                << "glyph " << c << " row " << row;
    }
    // And a string draws them: Є at the text's origin in the colour given.
    screen().fill(0);
    setcolor(14);
    outtextxy(100, 100, "\xF2");
    // Compares set with set, so a missing pixel and an extra one both fail.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(screen().at(100 + x, 100 + row) == 14, glyphs[0][row][x] == '#')
                << x << ", " << row;
}

TEST_F(Graphics, TextIsPlacedByTheJustification) {
    struct Case {
        int horiz, vert, x, y;
        const char* text;
        int left, top; // of the first character
    };
    // The text is 8 pixels wide for each character and 8 high. Centred, "File" starts at 180 - 32
    // / 2 + 1 = 165, and 470 gives the top row 470 - 4 = 466. Right-justified, "Wxyz" starts at
    // 169, so its last column is x itself, 200. At the bottom, 100 gives rows 93..100, ending on
    // y.
    const Case cases[] = {
        {LEFT_TEXT, TOP_TEXT, 100, 50, "AB", 100, 50},
        {LEFT_TEXT, CENTER_TEXT, 20, 470, "Title", 20, 466},
        {CENTER_TEXT, CENTER_TEXT, 180, 20, "File", 180 - 16 + 1, 16},
        {CENTER_TEXT, CENTER_TEXT, 100, 100, "Abc", 100 - 12 + 1, 96},
        {CENTER_TEXT, TOP_TEXT, 300, 300, "X", 297, 300},
        {RIGHT_TEXT, TOP_TEXT, 200, 10, "Wxyz", 200 - 32 + 1, 10},
        {LEFT_TEXT, BOTTOM_TEXT, 10, 100, "g", 10, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        screen().fill(0);
        setcolor(11);
        settextjustify(c.horiz, c.vert);
        textsettingstype settings{};
        gettextsettings(&settings);
        EXPECT_EQ(settings.horiz, c.horiz);
        EXPECT_EQ(settings.vert, c.vert);
        EXPECT_EQ(settings.charsize, 1);
        outtextxy(c.x, c.y, c.text);
        EXPECT_TRUE(textIs(screen(), c.left, c.top, c.text, 11, 0));
        // As many coloured pixels on the whole screen as in the text's own area means that none
        // were drawn elsewhere.
        const int inGlyphs = countColor(screen(), textArea(c.left, c.top, std::strlen(c.text)), 11);
        EXPECT_EQ(countColor(screen(), kScreen, 11), inGlyphs);
    }
}

// The clear pixels of the glyph must still hold the marker colour: text has no background of its
// own.
TEST_F(Graphics, TextDrawsOnlyTheSetPixels) {
    setcolor(1);
    outtextxy(40, 40, "A");
    EXPECT_TRUE(textIs(screen(), 40, 40, "A", 1, kUntouched));
}

TEST_F(Graphics, TextIsCodePage866) {
    setcolor(14);
    // The suffix turns the literal into one byte a letter, as the font needs. The first letter
    // becomes 0x94, checked below.
    const char* text = "Файл"_cp866;
    outtextxy(10, 10, text);
    EXPECT_TRUE(textIs(screen(), 10, 10, text, 14, kUntouched));
    EXPECT_EQ(std::uint8_t(text[0]), 0x94);
}

TEST_F(Graphics, ACharacterNotWhollyOnTheScreenIsNotDrawn) {
    struct Case {
        int x, y;
        std::size_t length;     // full blocks written at (x, y), left / top
        std::vector<int> drawn; // the ones that show
    };
    // A character is drawn whole or not at all, and the ones after it keep their places. From x =
    // -4 the cells start at -4, 4 and 12, so the first is dropped. Column 632 still fits
    // (632..639) and 633 does not; row 472 fits and 473 does not. At INT_MAX, adding the cell
    // width to x would overflow an int.
    const Case cases[] = {
        {-4, 10, 3, {1, 2}},  {628, 10, 3, {0}},         {632, 10, 2, {0}},    {633, 10, 2, {}},
        {10, -1, 2, {}},      {10, 473, 2, {}},          {10, 472, 2, {0, 1}}, {0, 0, 2, {0, 1}},
        {INT_MAX, 10, 2, {}}, {INT_MIN, INT_MIN, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " x" << c.length);
        screen().fill(0);
        setcolor(15);
        outtextxy(c.x, c.y, std::string(c.length, '\xDB').c_str());
        int shown = 0;
        for (int i : c.drawn) {
            EXPECT_TRUE(areaIs(screen(), textArea(c.x + 8 * i, c.y, 1), 15));
            // A full block is 8 x 8 = 64 pixels. The total catches parts of characters that should
            // not show.
            shown += 64;
        }
        EXPECT_EQ(countColor(screen(), kScreen, 15), shown);
    }
}

// Because text leaves the clear pixels alone, writing an ordinary character over the "7" would
// leave remains of it. The full block sets all 64 pixels of the cell, 260..267 by 125..132.
TEST_F(Graphics, FullBlockCoversTheCellOfAFieldCharacter) {
    // A text field erases its last character by writing the full block in the fill colour.
    setcolor(1);
    outtextxy(260, 125, "7");
    setcolor(2);
    outtextxy(260, 125, "\xDB");
    EXPECT_TRUE(areaIs(screen(), {260, 125, 267, 132}, 2));
}

// --- the dirty flag ---------------------------------------------------------------------

TEST_F(Graphics, DrawingMarksTheFrameDirtyAndSettingsDoNot) {
    struct Case {
        const char* name;
        void (*op)();
        bool dirty;
    };
    // setbkcolor counts as drawing although it changes no pixel, since index 0 then shows another
    // colour and the frame has to be presented again. The lambdas capture nothing, which lets them
    // convert to plain function pointers.
    const Case cases[] = {
        {"bar", [] { bar(1, 1, 2, 2); }, true},
        {"bar3d", [] { bar3d(10, 10, 20, 20, 3, 1); }, true},
        {"line", [] { line(0, 0, 5, 5); }, true},
        {"outtextxy", [] { outtextxy(10, 10, "A"); }, true},
        {"cleardevice", [] { cleardevice(); }, true},
        {"setbkcolor", [] { setbkcolor(9); }, true},
        {"setcolor", [] { setcolor(3); }, false},
        {"setfillstyle", [] { setfillstyle(SOLID_FILL, 3); }, false},
        {"settextjustify", [] { settextjustify(CENTER_TEXT, CENTER_TEXT); }, false},
        {"getters",
         [] {
             fillsettingstype f;
             textsettingstype t;
             getfillsettings(&f);
             gettextsettings(&t);
             (void)getcolor();
             (void)getbkcolor();
             (void)getmaxx();
         },
         false},
    };
    EXPECT_TRUE(platform::frameDirty()); // initgraph cleared the screen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the flag left by the case before, so that the result belongs to this call alone.
        platform::markFramePresented();
        EXPECT_FALSE(platform::frameDirty());
        c.op();
        EXPECT_EQ(platform::frameDirty(), c.dirty);
    }
}

// --- framebuffers -----------------------------------------------------------------------

TEST_F(Graphics, OffscreenFramebufferKeepsWhatRunsPastTheScreen) {
    // The origin is added to a coordinate to find where it is stored, so the lowest visible x is
    // -80 and the lowest y is -60.
    Framebuffer big(800, 600, 80, 60); // screen coordinates -80..719, -60..539
    big.fill(0);
    {
        platform::PainterScope drawingBig(big);
        EXPECT_EQ(&platform::activeFramebuffer(), &big);
        setcolor(4);
        setfillstyle(SOLID_FILL, 2);
        line(-50, -50, 700, -50);
        bar(-80, -60, -71, -51);
        // The cell covers 636..643 by 530..537, beyond the screen's 639 and 479. It is drawn
        // because the limits are those of the active picture.
        outtextxy(636, 530, "\xDB");
    }

    EXPECT_NE(&platform::activeFramebuffer(), &big);
    EXPECT_EQ(countNot(screen(), kScreen, kUntouched), 0);
    EXPECT_TRUE(areaIs(big, {-50, -50, 700, -50}, 4));
    EXPECT_TRUE(areaIs(big, {-80, -60, -71, -51}, 2));
    EXPECT_TRUE(areaIs(big, {636, 530, 643, 537}, 4));
    // Stored at (x + originX, y + originY).
    EXPECT_EQ(big.pixels()[0], 2);
    // (-50, -50) is stored at column -50 + 80 = 30 of row -50 + 60 = 10.
    EXPECT_EQ(big.pixels()[std::size_t(10) * 800 + 30], 4);
    // The line has 700 + 50 + 1 = 751 pixels, the bar 10 x 10 and the block 8 x 8. They do not
    // overlap, so the counts add up to 915.
    EXPECT_EQ(countNot(big, {-80, -60, 719, 539}, 0), 751 + 100 + 64);
}

// Scopes nest. Closing one brings back both the picture and the settings in force before it, so
// the inner setcolor(3) must not reach the outer picture, nor the outer 2 the screen.
TEST_F(Graphics, PainterScopesStartFreshAndGiveBackThePainterBefore) {
    setcolor(4);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    Framebuffer outer(20, 20), inner(20, 20);
    {
        platform::PainterScope drawingOuter(outer);
        EXPECT_EQ(getcolor(), 15); // a new picture starts in initgraph's state
        setcolor(2);
        {
            platform::PainterScope drawingInner(inner);
            EXPECT_EQ(&platform::activeFramebuffer(), &inner);
            setcolor(3);
            line(0, 0, 19, 0);
        }
        EXPECT_EQ(&platform::activeFramebuffer(), &outer);
        EXPECT_EQ(getcolor(), 2);
        line(0, 1, 19, 1);
    }
    EXPECT_EQ(getcolor(), 4);
    textsettingstype text{};
    gettextsettings(&text);
    EXPECT_EQ(text.horiz, CENTER_TEXT);
    EXPECT_EQ(countNot(screen(), kScreen, kUntouched), 0);
    EXPECT_TRUE(areaIs(inner, {0, 0, 19, 0}, 3));
    EXPECT_TRUE(areaIs(outer, {0, 1, 19, 1}, 2));
    // A new framebuffer is all 0, so the 20 pixels of row 1 are the only ones that differ. The
    // inner line on row 0 would show here if it had gone to the wrong picture.
    EXPECT_EQ(countNot(outer, {0, 0, 19, 19}, 0), 20);
}

// Threads each drawing with their own painter get the pixels one thread alone gets.
TEST_F(Graphics, ThreadsDrawIntoTheirOwnPicturesAtOnce) {
    // The scope is opened inside the lambda, so each thread sets up its own painter on the thread
    // that draws. The generator is local too: the same seed gives both runs the same calls.
    // Coordinates from -10 to 70 go past the 64 x 64 picture on each side, which exercises
    // clipping as well.
    auto draw = [](Framebuffer& fb, int seed) {
        platform::PainterScope drawing(fb);
        std::mt19937 random{unsigned(seed)};
        std::uniform_int_distribution<int> at(-10, 70), color(1, 15);
        for (int i = 0; i < 3000; ++i) {
            setcolor(color(random));
            setfillstyle(SOLID_FILL, color(random));
            settextjustify(i % 3, i % 3);
            line(at(random), at(random), at(random), at(random));
            bar(at(random), at(random), at(random), at(random));
            outtextxy(at(random), at(random), "Ab");
        }
    };
    constexpr int kThreads = 4;
    std::vector<Framebuffer> alone(kThreads, Framebuffer(64, 64)),
        together(kThreads, Framebuffer(64, 64));
    // These pictures are drawn one after another on the test's own thread and serve as the
    // expected result.
    for (int t = 0; t < kThreads; ++t)
        draw(alone[std::size_t(t)], t);
    std::vector<std::thread> threads;
    // std::thread copies its arguments, so std::ref is needed to hand over the picture itself. The
    // vector is not resized while the threads run, which keeps the references valid.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(draw, std::ref(together[std::size_t(t)]), t);
    // The pictures may be read only after the threads have been joined.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(
            std::ranges::equal(alone[std::size_t(t)].pixels(), together[std::size_t(t)].pixels()))
            << "picture " << t;
    EXPECT_EQ(countNot(screen(), kScreen, kUntouched), 0);
}

TEST(Framebuffer, FillRectIsInclusiveAndClipped) {
    struct Case {
        int l, t, r, b;
        int count;
    };
    // Unlike bar, fillRect does not swap corners: (5, 4)-(2, 3) fills nothing. (-10, -10)-(1, 1)
    // leaves 2 x 2 pixels, and a left edge at 10 is already one past the last column.
    const Case cases[] = {
        {2, 3, 5, 4, 8},
        {0, 0, 0, 0, 1},
        {-10, -10, 1, 1, 4},
        {8, 8, 20, 20, 4},
        {5, 4, 2, 3, 0},
        {10, 0, 20, 9, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 100},
        {-5, -5, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "-" << c.r << "," << c.b);
        Framebuffer fb(10, 10);
        fb.fillRect(c.l, c.t, c.r, c.b, 7);
        EXPECT_EQ(countColor(fb, {0, 0, 9, 9}, 7), c.count);
    }
}

TEST(Framebuffer, OriginShiftsTheCoveredCoordinates) {
    Framebuffer fb(4, 3, -10, 5); // x 10..13, y -5..-3
    EXPECT_EQ(fb.minX(), 10);
    EXPECT_EQ(fb.maxX(), 13);
    EXPECT_EQ(fb.minY(), -5);
    EXPECT_EQ(fb.maxY(), -3);
    // Clipped to x 10..11 and y -5..-4, which is four pixels.
    fb.fillRect(0, -100, 11, -4, 3);
    fb.set(13, -3, 9);
    fb.set(14, -3, 9); // outside: ignored
    EXPECT_EQ(fb.at(14, -3), 0);
    // Rows follow one another from the top, four bytes each. (13, -3) is column 3 of row 2, so the
    // 9 is stored at 2 * 4 + 3 = 11, the last byte. The ignored set at x = 14 leaves no trace.
    const std::vector<std::uint8_t> expected = {3, 3, 0, 0, 3, 3, 0, 0, 0, 0, 0, 9};
    EXPECT_EQ(std::vector<std::uint8_t>(fb.pixels().begin(), fb.pixels().end()), expected);
}

} // namespace
