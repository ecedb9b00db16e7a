/*
 * Compares the pixels of a framebuffer with what coordinates and the font say they should be, and
 * resets the screen, keyboard and mouse for each test. areaIs, textIs and screenIs hand compare a
 * function that gives the wanted colour of a pixel; compare counts the misses and words the
 * failure. messageBoxShows builds on these, and onlyAreas turns its rectangles into an expected
 * screen for screenIs. The active framebuffer, the keystroke buffer and the mouse outlive a single
 * test, which is why the fixtures reset them.
 */
#include "support/screen_checks.h"

#include <sstream>
#include <string>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/session.h"
#include "platform/draw/colours.h"
#include "platform/draw/font.h"
#include "platform/draw/graphics.h"

namespace screen_checks {

namespace {

// Failure messages draw the area checked when it is no larger than this on either side.
constexpr int kLargestPicture = 40;

int shown(int color) {
    return color & 15;
}

// One character per pixel, rows separated by newlines: colour indices as hex digits.
std::string picture(const platform::Framebuffer& fb, Rect area) {
    // Corners are inclusive, so an area 40 pixels wide has r - l = 39 and is still drawn, while
    // one of 41 gives 40 and returns no picture.
    if (area.r - area.l >= kLargestPicture || area.b - area.t >= kLargestPicture)
        return {};
    std::string out = "\n";
    for (int y = area.t; y <= area.b; ++y) {
        for (int x = area.l; x <= area.r; ++x)
            out += "0123456789ABCDEF"[fb.at(x, y) & 15];
        out += '\n';
    }
    return out;
}

// Counts the pixels of `area` that differ from `want(x, y)` (-1: any colour will do) and
// reports the first of them.
template <typename Want>
::testing::AssertionResult compare(const platform::Framebuffer& fb, Rect area, Want want) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = area.t; y <= area.b; ++y)
        for (int x = area.l; x <= area.r; ++x) {
            const int w = want(x, y);
            // wrong++ is reached only for a pixel that differs, so just the first miss is written
            // to `first` while all are counted. An area with r < l has no pixels and passes.
            if (w >= 0 && fb.at(x, y) != w && wrong++ == 0)
                first << " first at (" << x << ", " << y << ") = " << int(fb.at(x, y)) << ", not "
                      << w;
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels of (" << area.l << ", " << area.t << ")-(" << area.r << ", "
           << area.b << ") wrong;" << first.str() << picture(fb, area);
}

constexpr Rect kScreen{0, 0, platform::kScreenWidth - 1, platform::kScreenHeight - 1};

} // namespace

int px(int x, int y) {
    return platform::activeFramebuffer().at(x, y);
}

// Each glyph takes 8 bytes, one a row, with the leftmost pixel in the top bit: for 'A' (65), row 2
// is byte 522, and column 7 tests 0x01. The cast to uint8_t keeps characters from 0x80 up from
// becoming negative indexes.
bool glyphBit(char c, int row, int column) {
    return (platform::kFont8x8[8 * std::size_t(std::uint8_t(c)) + std::size_t(row)] &
            (0x80 >> column)) != 0;
}

int countColor(const platform::Framebuffer& fb, Rect area, int color) {
    int n = 0;
    for (int y = area.t; y <= area.b; ++y)
        for (int x = area.l; x <= area.r; ++x)
            n += fb.at(x, y) == shown(color);
    return n;
}

int countNot(const platform::Framebuffer& fb, Rect area, int color) {
    // The + 1s count the inclusive corners: {0, 0, 7, 7} holds 64 pixels.
    return (area.r - area.l + 1) * (area.b - area.t + 1) - countColor(fb, area, color);
}

::testing::AssertionResult areaIs(const platform::Framebuffer& fb, Rect area, int color) {
    return compare(fb, area, [&](int, int) { return shown(color); });
}

::testing::AssertionResult areaIs(Rect area, int color) {
    return areaIs(platform::activeFramebuffer(), area, color);
}

::testing::AssertionResult textIs(const platform::Framebuffer& fb, int left, int top,
                                  std::string_view text, int fg, int bg) {
    const bool anyBackground = bg == kAnyBackground;
    if (anyBackground) {
        bool set = false;
        for (char c : text)
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 8; ++col)
                    set = set || glyphBit(c, r, col);
        if (!set)
            return ::testing::AssertionFailure() << "the font sets no pixel of this text";
    }
    // An empty text with a given background yields an empty area, which compare accepts.
    const Rect cells = textArea(left, top, text.size());
    return compare(fb, cells, [&](int x, int y) {
        // With left = 10, x = 27 gives column 17: character 2, pixel column 1 of its cell.
        const int column = x - left, row = y - top;
        if (glyphBit(text[std::size_t(column / 8)], row, column % 8))
            return shown(fg);
        // -1 must bypass shown(), which would turn it into colour 15.
        return anyBackground ? -1 : shown(bg);
    });
}

::testing::AssertionResult textIs(int left, int top, std::string_view text, int fg, int bg) {
    return textIs(platform::activeFramebuffer(), left, top, text, fg, bg);
}

::testing::AssertionResult messageBoxUp(const platform::Framebuffer& fb, std::size_t length) {
    // For 10 bytes half the width is 47, so the box spans columns 272 to 366.
    const Rect box = messageBoxPlace(length).box;
    const int red = colours::kRed;
    if (fb.at(box.l, box.t) != red || fb.at(box.r, box.b) != red)
        return ::testing::AssertionFailure() << "no message box of " << length << " bytes";
    // Each further byte widens the box by 4 pixels on both sides, so the box of a longer text has
    // red here. The shadow starts 5 rows lower and does not reach this row.
    if (fb.at(box.l - 1, box.t) == red || fb.at(box.r + 1, box.t) == red)
        return ::testing::AssertionFailure() << "the red box is wider than " << length << " bytes";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult messageBoxShows(const platform::Framebuffer& fb,
                                           std::string_view message) {
    // Checking the size first makes a missing or wrongly sized box fail for that reason instead of
    // for its text pixels.
    if (auto up = messageBoxUp(fb, message.size()); !up)
        return up;
    const MessageBoxPlace place = messageBoxPlace(message.size());
    const Rect box = place.box, cells = textArea(place.textLeft, place.textTop, message.size());
    if (auto text =
            textIs(fb, place.textLeft, place.textTop, message, colours::kLightGreen, colours::kRed);
        !text)
        return text << " (the message)";
    // These four strips overlap at the corners and together cover the whole box except the text
    // cells.
    const Rect face[] = {{box.l, box.t, box.r, cells.t - 1},
                         {box.l, cells.b + 1, box.r, box.b},
                         {box.l, box.t, cells.l - 1, box.b},
                         {cells.r + 1, box.t, box.r, box.b}};
    for (const Rect& part : face)
        if (auto red = areaIs(fb, part, colours::kRed); !red)
            return red << " (the box round the text)";
    constexpr int s = kMessageShadow;
    // An L shape: the column right of the box starts 5 rows below its top, the strip under it 5
    // columns in from its left edge.
    const Rect shadow[] = {{box.r + 1, box.t + s, box.r + s, box.b + s},
                           {box.l + s, box.b + 1, box.r + s, box.b + s}};
    for (const Rect& part : shadow)
        if (auto grey = areaIs(fb, part, colours::kDarkGrey); !grey)
            return grey << " (the shadow)";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult messageBoxShows(std::string_view message) {
    return messageBoxShows(platform::activeFramebuffer(), message);
}

platform::Framebuffer expectedScreen(int background, const std::vector<Fill>& fills,
                                     const std::vector<Text>& texts) {
    platform::Framebuffer fb;
    // Colours are masked here because screenIs compares the stored values as they are.
    fb.fill(std::uint8_t(shown(background)));
    for (const Fill& f : fills)
        fb.fillRect(f.area.l, f.area.t, f.area.r, f.area.b, std::uint8_t(shown(f.color)));
    for (const Text& t : texts)
        for (std::size_t j = 0; j < t.text.size(); ++j)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyphBit(t.text[j], r, c))
                        fb.set(t.left + 8 * int(j) + c, t.top + r, std::uint8_t(shown(t.color)));
    return fb;
}

::testing::AssertionResult screenIs(const platform::Framebuffer& expected) {
    return compare(platform::activeFramebuffer(), kScreen,
                   [&](int x, int y) { return int(expected.at(x, y)); });
}

::testing::AssertionResult onlyAreas(std::initializer_list<Rect> areas, int inside, int outside) {
    std::vector<Fill> fills;
    for (const Rect& a : areas)
        fills.push_back({a, inside});
    return screenIs(expectedScreen(outside, fills));
}

DrawingState drawingState() {
    fillsettingstype fill{};
    getfillsettings(&fill);
    textsettingstype text{};
    gettextsettings(&text);
    return {getcolor(), fill.pattern, fill.color, text.horiz, text.vert};
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of two states
// fails.
void PrintTo(const DrawingState& s, std::ostream* os) {
    *os << "{colour " << s.color << ", fill pattern " << s.fillPattern << ", fill colour "
        << s.fillColor << ", justification " << s.horiz << ", " << s.vert << "}";
}

void withCursorHiddenAndShown(const std::function<void(int before)>& run) {
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "cursor shown" : "cursor hidden");
        // The reset makes the second run independent of what the first did to the cursor.
        platform::mouseReset();
        if (shown)
            platform::mouseShowCursor();
        run(platform::mouseCursorCounter());
    }
}

void FreshScreen::SetUp() {
    platform::attachHost(nullptr);
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    platform::clearKeyboard();
    platform::setMousePresent(true);
    platform::mouseReset();
}

void FreshScreen::TearDown() {
    platform::attachHost(nullptr);
    platform::clearKeyboard();
}

void FreshScreen::fillSentinel() {
    platform::activeFramebuffer().fill(kSentinel);
}

void FreshScreen::pushKeys(std::initializer_list<std::uint16_t> keystrokes) {
    for (std::uint16_t k : keystrokes)
        platform::pushKeystroke(k);
}

void FreshScreen::pushText(std::string_view cp866Text) {
    // The cast keeps the high byte, the scan code, at 0: where char is signed, 0xE0 would
    // otherwise widen to 0xFFE0.
    for (char c : cp866Text)
        platform::pushKeystroke(std::uint8_t(c));
}

void EditorScreen::SetUp() {
    // The base set-up comes first, since its initgraph and mouse reset would undo the background
    // and the cursor. The fill comes last so that it covers whatever the earlier steps painted.
    FreshScreen::SetUp();
    setbkcolor(9);
    platform::mouseShowCursor();
    fillSentinel();
}

} // namespace screen_checks
