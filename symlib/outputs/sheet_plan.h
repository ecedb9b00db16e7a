#pragma once
// The overview sheet of a library planned at a scale: which elements it shows, where, and
// what is left off, for every program that draws it (symlib's render, the page).

#include <string>
#include <vector>

#include "CLIB/records/element.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/pictures.h"

namespace symlib {

struct SheetPlan {
    SheetLayout layout;
    std::vector<SymbolLayout> symbols; // each cell's element's layout, by cell
    // One sentence for each element whose picture is too large for the sheet:
    // "element 3 (К155ЛА3) left off the sheet: the picture would be ..."
    std::vector<std::string> leftOff;
    // Why the sheet as a whole cannot be drawn ("the picture would be ..."); "" when it can.
    std::string problem;
};

SheetPlan planSheet(const std::vector<CElement*>& elements, int scale);

} // namespace symlib
