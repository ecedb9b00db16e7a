#pragma once
// Where the symbol view puts the parts of a symbol, in screen pixels, for a grid step:
// the picture crops and the vector drawings are made from this.

#include <string>
#include <vector>

#include "CLIB/element.h"

namespace symlib {

// A pixel area, both corners included.
struct PixelRect {
    int l, t, r, b;
    int width() const { return r - l + 1; }
    int height() const { return b - t + 1; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect grow(const PixelRect& a, int margin);

// A pin stroke: the pixels x1..x2 of row y.
struct PinStroke {
    int x1, x2, y;
    bool input;
};

// A text whose first 8 x 8 character cell has its top left corner at (x, y).
struct PlacedText {
    int x, y;
    std::string bytes; // code page 866
};

// The view's colours (indices of the 16-colour palette).
inline constexpr int kViewBackground = 9; // light blue
inline constexpr int kBodyColor = 15;     // white
inline constexpr int kExtFieldColor = 7;  // light grey
inline constexpr int kInkColor = 8;       // dark grey: pins and texts
inline constexpr int kCharSize = 8;       // the font's cell

struct SymbolGeometry {
    int delta;
    PixelRect body;
    bool hasExtField;
    PixelRect extField;            // meaningful when hasExtField
    std::vector<PlacedText> texts; // the additional field's text first, then the info lines
    std::vector<PinStroke> pins;   // in list order
    PixelRect bounds;              // everything above
};

// The symbol of `e` as the symbol view draws it at grid step `delta` (1 or more).
SymbolGeometry symbolGeometry(const CElement& e, int delta);

} // namespace symlib
