#pragma once
// The library as a symbol library of current schematic tools: the S-expression format
// "kicad_symbol_lib" of version 20211014, in millimetres with Y pointing up.
//
// One grid unit is 2.54 mm (the usual 100 mil pin grid). The symbol stands as in the
// editor's view: the body's left edge on x = 0, three units wide, its top edge (eHight/2)
// units above y = 0; the additional field three units left of it; inputs enter from the
// left and outputs leave to the right, one unit long, numbered 1..n in list order and
// unnamed; the info lines are texts inside the body. Reference "U", Value the type name.

#include <string>
#include <vector>

#include "CLIB/element.h"
#include "symlib/progress.h"

namespace symlib {

inline constexpr double kMillimetresPerUnit = 2.54;

// `progress`, when given, is advanced element by element.
std::string kicadLibrary(const std::vector<CElement*>& elements, Progress* progress = nullptr);

// The symbol names: type names in UTF-8 with the characters a library name may not hold
// replaced, made unique with "_2", "_3", ...; an empty one is "element_<index>".
std::vector<std::string> kicadSymbolNames(const std::vector<CElement*>& elements);

} // namespace symlib
