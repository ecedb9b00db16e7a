#pragma once
// Checks of what a drawing leaves on the screen: rectangles of one colour, texts compared
// cell by cell with the font, whole screens built from coordinates, and the drawing
// settings left behind; and the fixtures that start every test on a fresh screen.
//
// A colour is compared as the drawing layer shows it, by its low four bits (setcolor(58)
// draws light green, 10). Without a framebuffer argument a check reads the active one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/framebuffer.h"

namespace screen_checks {

// The colour FreshScreen::fillSentinel paints: light red, which no drawing under test uses,
// so that what a drawing touches stands out from what it leaves alone.
inline constexpr int kSentinel = 12;

// For a text check that looks at the set pixels of the glyphs only.
inline constexpr int kAnyBackground = -1;

struct Rect {
    int l, t, r, b; // corners included
    bool contains(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
};

// The cells of a text of `length` characters with the first cell's top left at (left, top).
constexpr Rect textArea(int left, int top, std::size_t length) {
    return {left, top, left + 8 * int(length) - 1, top + 7};
}

// The colour index at (x, y) of the active framebuffer.
int px(int x, int y);

// Is the pixel at (column, row) of the font's 8 x 8 glyph for `c` set?
bool glyphBit(char c, int row, int column);

int countColor(const platform::Framebuffer& fb, Rect area, int color);
int countNot(const platform::Framebuffer& fb, Rect area, int color);

// Every pixel of `area` has colour `color`.
::testing::AssertionResult areaIs(const platform::Framebuffer& fb, Rect area, int color);
::testing::AssertionResult areaIs(Rect area, int color);

// The 8 x 8 cells of `text` from (left, top) show its glyphs: the font's set pixels are
// `fg`, the others `bg`. With kAnyBackground only the set pixels count, and a text whose
// glyphs set none (spaces, nothing) fails, as it would check nothing.
::testing::AssertionResult textIs(const platform::Framebuffer& fb, int left, int top,
                                  std::string_view text, int fg, int bg = kAnyBackground);
::testing::AssertionResult textIs(int left, int top, std::string_view text, int fg,
                                  int bg = kAnyBackground);

// A whole screen as it should look, from the coordinates alone: rectangles filled in order
// over `background`, then the set pixels of each text's glyphs.
struct Fill {
    Rect area;
    int color;
};
struct Text {
    int left, top; // the first cell's top left corner
    std::string_view text;
    int color;
};
platform::Framebuffer expectedScreen(int background, const std::vector<Fill>& fills,
                                     const std::vector<Text>& texts = {});

// The active framebuffer equals `expected` pixel for pixel over the screen.
::testing::AssertionResult screenIs(const platform::Framebuffer& expected);

// Over the whole screen: pixels inside one of `areas` are `inside`, all others `outside`.
::testing::AssertionResult onlyAreas(std::initializer_list<Rect> areas, int inside, int outside);

// The box every message of the editor shows, for a text of `length` bytes: red, half width
// 4 per byte plus 7 about column 319, rows 214 to 264; the text's cells from 7 pixels in
// from the left edge, their top at row 235 (centred on row 239); a shadow 5 pixels below
// and to the right.
struct MessageBoxPlace {
    Rect box;
    int textLeft, textTop;
};
constexpr MessageBoxPlace messageBoxPlace(std::size_t length) {
    const int half = 4 * int(length) + 7;
    return {{319 - half, 214, 319 + half, 264}, 319 - half + 7, 235};
}
inline constexpr int kMessageShadow = 5;

// The red box of a message of `length` bytes is up: its corners red, the columns just
// left and right of it not, whatever it says.
::testing::AssertionResult messageBoxUp(const platform::Framebuffer& fb, std::size_t length);
// The message box of `message` (code page 866) is up whole: red all round the text, the
// text light green on red, the dark grey shadow, and no red just outside.
::testing::AssertionResult messageBoxShows(const platform::Framebuffer& fb,
                                           std::string_view message);
::testing::AssertionResult messageBoxShows(std::string_view message);

// The settings a drawing leaves to the next one.
struct DrawingState {
    int color, fillPattern, fillColor, horiz, vert;
    friend bool operator==(const DrawingState&, const DrawingState&) = default;
};
DrawingState drawingState();
void PrintTo(const DrawingState& s, std::ostream* os);

// Runs `run` twice, each time after a mouse reset: with the cursor hidden (counter -1), then
// shown (counter 0). `before` is the counter it starts with, which a drawing must give back.
void withCursorHiddenAndShown(const std::function<void(int before)>& run);

// A freshly started screen (black, the drawing layer's defaults), an empty keystroke
// buffer, a reset mouse (cursor hidden, counter -1) and no host attached, for every test.
class FreshScreen : public ::testing::Test {
  protected:
    static constexpr int kSentinel = screen_checks::kSentinel;

    void SetUp() override;
    void TearDown() override;

    static void fillSentinel();
    // Keystrokes as the BIOS keyboard service gives them, waiting in the buffer.
    static void pushKeys(std::initializer_list<std::uint16_t> keystrokes);
    // Characters (code page 866) as keystrokes of scan code 0.
    static void pushText(std::string_view cp866Text);
};

// The screen as the editor runs it when a dialog opens: background light blue, the cursor
// shown (counter 0), and the screen filled with kSentinel.
class EditorScreen : public FreshScreen {
  protected:
    void SetUp() override;
};

} // namespace screen_checks
