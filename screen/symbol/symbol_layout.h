#pragma once
// How the symbol view lays out an element, in screen pixels at a grid step: the body, the
// additional field, the texts and the pin strokes, each with the colour it is drawn in.
// drawElement draws from this description; pictures and exports of a symbol read it too,
// so the symbol has one layout wherever it is shown.

#include <string>
#include <vector>

#include "CLIB/records/element.h"
#include "platform/draw/colours.h"
#include "platform/draw/font.h"

// The view's drawing area (its frame runs one pixel outside the right and bottom edges)
// and its centre: the body's left edge stands on the centre column, and the centre row
// splits the body's height.
inline constexpr int kViewLeft = 330, kViewTop = 10, kViewRight = 630, kViewBottom = 310;
inline constexpr int kViewCentreX = kViewLeft + (kViewRight - kViewLeft) / 2; // 480
inline constexpr int kViewCentreY = kViewTop + (kViewBottom - kViewTop) / 2;  // 160

// The view's colours as the program sets them; the screen keeps the low four bits, so
// 57 shows as light blue 9 and 63 as white 15.
inline constexpr int kViewBackground = colours::kLightBlue57;
inline constexpr int kViewGrid = colours::kLightGrey;
inline constexpr int kViewFrameLight = colours::kWhite;    // right and bottom edges
inline constexpr int kViewFrameDark = colours::kDarkGrey8; // top and left edges
inline constexpr int kBodyColour = colours::kWhite;
inline constexpr int kExtFieldColour = colours::kLightGrey;
inline constexpr int kInkColour = colours::kDarkGrey8; // texts and pins

inline constexpr int kCharSize = platform::kGlyphSize; // the font's character cell
inline constexpr int kDefaultStep = 10; // the grid step, pixels a unit, the editor starts with

// A pixel area, both corners included.
struct PixelRect {
    int l, t, r, b;
    int width() const { return r - l + 1; }
    int height() const { return b - t + 1; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect grow(const PixelRect& a, int margin);

// A filled rectangle of the symbol.
struct SymbolField {
    PixelRect area;
    int colour;
};

// A text whose first character cell has its top left corner at (x, y).
struct SymbolText {
    int x, y;
    std::string bytes; // code page 866, without the terminator
    int colour;
};

// A pin: the pixels x1..x2 of row y.
struct PinStroke {
    int x1, x2, y;
    bool input;
    int colour;
};

struct SymbolLayout {
    int step; // the grid step in pixels
    bool hasExtField;
    SymbolField extField; // meaningful when hasExtField
    SymbolText extText;   // the additional field's text, meaningful when hasExtField
    SymbolField body;
    std::vector<SymbolText> info; // the info lines that hold text, top to bottom
    std::vector<PinStroke> pins;  // in list order: kNum of them, or as many as the list has
    PixelRect bounds;             // everything above
};

// The symbol of `e` at grid step `step` (1 or more). Inputs end at the symbol's left edge
// (the additional field's when there is one) and outputs start at the body's right edge;
// any IsInput other than TRUE (a loaded file may hold anything) is an output. Coordinates
// are int all through: a large height or step must not wrap around 16 bits.
SymbolLayout symbolLayout(const CElement& e, int step);
