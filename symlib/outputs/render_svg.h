#pragma once
// Symbols as SVG: the symbol view's layout as vectors, its grid and frame included, with
// texts as UTF-8 text. A shape covers exactly the pixels the view fills: a rectangle from
// its left column to one past its right one, a grid or frame line as such rectangles of a
// pixel's width, a pin as a one-pixel-wide stroke through the middle of its row. The
// coordinates are the screen's, so the view box of a picture is the screen area it shows;
// a picture of any size may be made (its text grows with the pins, not the area).

#include <string>
#include <vector>

#include "CLIB/records/element.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/pictures.h"

namespace symlib {

// A picture of one symbol covering the screen area `area`; `title` is code page 866.
std::string symbolSvg(const SymbolLayout& s, const PixelRect& area, const std::string& title);

// The overview sheet, the layout of each cell's element in `symbols` (by cell).
std::string sheetSvg(const SheetLayout& layout, const std::vector<SymbolLayout>& symbols);

} // namespace symlib
