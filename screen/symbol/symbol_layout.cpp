/*
 * Computes a symbol's geometry and draws nothing: symbolLayout turns an element's height, texts
 * and pins into rectangles, text positions and strokes around the view's centre. The vertical
 * extent is fixed first, since fields, texts and pins are all placed from it. Each part placed
 * also widens the bounds through unite, so they cover text that runs past its field.
 */
#include "screen/symbol/symbol_layout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBodyUnits = 3; // the body and the additional field are three units wide
constexpr int kTextInset = 2; // texts start this far right of and below a field's corner

PixelRect ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// The bytes of a fixed-size field up to its terminator (all of them should it have none).
template <std::size_t N> std::string fieldBytes(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

PixelRect textCells(const SymbolText& text) {
    return {text.x, text.y, text.x + kCharSize * int(text.bytes.size()) - 1,
            text.y + kCharSize - 1};
}

} // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.l, b.l), std::min(a.t, b.t), std::max(a.r, b.r), std::max(a.b, b.b)};
}

PixelRect grow(const PixelRect& a, int margin) {
    return {a.l - margin, a.t - margin, a.r + margin, a.b + margin};
}

SymbolLayout symbolLayout(const CElement& e, int step) {
    const int d = step;
    const int h = e.eHight;
    // An odd height puts its extra unit below the centre: 5 at step 10 gives y0 = 140 and y1 =
    // 190.
    const int y0 = kViewCentreY - (h / 2) * d;
    const int y1 = kViewCentreY + ((h + 1) / 2) * d;
    const int bodyLeft = kViewCentreX;
    const int bodyRight = kViewCentreX + kBodyUnits * d;
    const int extLeft = kViewCentreX - kBodyUnits * d;

    SymbolLayout s{};
    s.step = d;
    s.hasExtField = e.extInfo[0] != 0;
    // A negative height puts y0 below y1 on the screen; ordered swaps them so that t <= b holds.
    s.body = {ordered(bodyLeft, y0, bodyRight, y1), kBodyColour};
    // Starting from the zeroed rectangle instead would stretch the bounds to the screen corner (0,
    // 0).
    s.bounds = s.body.area;
    if (s.hasExtField) {
        s.extField = {ordered(extLeft, y0, bodyLeft, y1), kExtFieldColour};
        s.extText = {extLeft + kTextInset, y0 + kTextInset, fieldBytes(e.extInfo), kInkColour};
        s.bounds = unite(unite(s.bounds, s.extField.area), textCells(s.extText));
    }
    // Multiplying first keeps fractions of a unit: height 5 at step 10 gives 12, not 10.
    const int quarter = (h * d) / 4;
    for (int i = 0; i < 4; ++i) {
        SymbolText line{bodyLeft + kTextInset, y0 + i * quarter + kTextInset,
                        fieldBytes(e.eInfo[i]), kInkColour};
        // An empty line still uses up its quarter, so later lines do not move up.
        if (line.bytes.empty())
            continue;
        // Measured before the move below, which may leave line.bytes empty.
        s.bounds = unite(s.bounds, textCells(line));
        s.info.push_back(std::move(line));
    }

    const int symbolLeft = s.hasExtField ? extLeft : bodyLeft;
    for (const CKontact& k : numberedPins(e)) {
        const int y = y0 + k.kHight * d;
        const bool input = k.IsInput == TRUE;
        // At step 10 with an additional field, inputs run 440..450 and outputs 510..520.
        const PinStroke pin = input ? PinStroke{symbolLeft - d, symbolLeft, y, true, kInkColour}
                                    : PinStroke{bodyRight, bodyRight + d, y, false, kInkColour};
        s.pins.push_back(pin);
        s.bounds = unite(s.bounds, PixelRect{pin.x1, y, pin.x2, y});
    }
    return s;
}
