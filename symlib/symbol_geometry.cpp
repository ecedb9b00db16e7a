#include "symlib/symbol_geometry.h"

#include <algorithm>

#include "symlib/text_display.h"

namespace symlib {

namespace {

// The symbol view stands the body's left edge on the centre column of its drawing area
// and splits the body's height at the centre row.
constexpr int kCentreX = 480;
constexpr int kCentreY = 160;
constexpr int kBodyUnits = 3; // the body and the additional field are three units wide
constexpr int kTextInset = 2; // texts start this far right of and below a field's corner

PixelRect ordered(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

PixelRect textCells(const PlacedText& text) {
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

SymbolGeometry symbolGeometry(const CElement& e, int delta) {
    const int d = delta;
    const int h = e.eHight;
    const int y0 = kCentreY - (h / 2) * d;
    const int y1 = kCentreY + ((h + 1) / 2) * d;
    const int bodyLeft = kCentreX;
    const int bodyRight = kCentreX + kBodyUnits * d;
    const int extLeft = kCentreX - kBodyUnits * d;

    SymbolGeometry g{};
    g.delta = d;
    g.body = ordered(bodyLeft, y0, bodyRight, y1);
    g.hasExtField = e.extInfo[0] != 0;
    g.bounds = g.body;
    if (g.hasExtField) {
        g.extField = ordered(extLeft, y0, bodyLeft, y1);
        g.bounds = unite(g.bounds, g.extField);
        g.texts.push_back(
            {extLeft + kTextInset, y0 + kTextInset, std::string(fieldText(e.extInfo))});
    }
    const int quarter = (h * d) / 4;
    for (int i = 0; i < 4; ++i) {
        std::string_view line = fieldText(e.eInfo[i]);
        if (!line.empty())
            g.texts.push_back(
                {bodyLeft + kTextInset, y0 + i * quarter + kTextInset, std::string(line)});
    }
    for (const PlacedText& text : g.texts)
        g.bounds = unite(g.bounds, textCells(text));

    const int symbolLeft = g.hasExtField ? extLeft : bodyLeft;
    const CKontact* k = e.firstKont;
    for (int i = 0; i < e.kNum && k != nullptr; ++i, k = k->next) {
        const int y = y0 + k->kHight * d;
        PinStroke pin = k->IsInput == TRUE ? PinStroke{symbolLeft - d, symbolLeft, y, true}
                                           : PinStroke{bodyRight, bodyRight + d, y, false};
        g.pins.push_back(pin);
        g.bounds = unite(g.bounds, PixelRect{pin.x1, y, pin.x2, y});
    }
    return g;
}

} // namespace symlib
