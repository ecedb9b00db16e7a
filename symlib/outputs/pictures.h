#pragma once
// The pictures of symbols: the area each one covers, and the overview sheet's layout.

#include <cstddef>
#include <string>
#include <vector>

#include "CLIB/records/element.h"
#include "screen/symbol/symbol_layout.h"

namespace symlib {

// The background colour the editor gives the screen; index 0 of a picture shows it.
inline constexpr int kScreenBackground = colours::kLightBlue;
// Pixels of background kept around a symbol.
inline constexpr int kCropMargin = 4;
// A picture larger than this is refused: a stray pin position or height (up to 32767
// units) would otherwise ask for gigabytes.
inline constexpr long long kMaxPicturePixels = 1LL << 25;
inline constexpr int kMaxPictureSide = 1 << 15;

inline constexpr int kDefaultScale = kDefaultStep;  // the editor's own starting step
inline constexpr int kMinScale = 1, kMaxScale = 99; // what the editor's Scale prompt takes

// The screen area a picture of the symbol covers: the symbol and the margin.
PixelRect pictureArea(const SymbolLayout& s);
// "" when a picture of `width` x `height` may be made; else why not.
std::string pictureSizeProblem(long long width, long long height);

// One element of the overview sheet: its picture's screen area `area` is placed with its
// top left corner at (x, y) of the sheet, and its type name at (labelX, labelY).
struct SheetCell {
    std::size_t element; // index in the library
    PixelRect area;
    int x, y;
    int labelX, labelY;
    std::string label; // code page 866
};

struct SheetLayout {
    long long width, height;
    std::vector<SheetCell> cells;
};

inline constexpr int kSheetLabelColor = 15; // white on the light blue background

// Cells of equal size in rows, about 4:3 in all, each with its type name underneath.
// `cells` arrive with element, area and label set; x, y, labelX and labelY are filled
// when the sheet is small enough to be made (pictureSizeProblem of its size is "").
SheetLayout layoutSheet(std::vector<SheetCell> cells);

} // namespace symlib
