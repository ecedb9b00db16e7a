#pragma once
// The library as a symbol library of current schematic tools: the S-expression format
// "kicad_symbol_lib" of version 20211014, in millimetres with Y pointing up.
//
// One grid unit is 2.54 mm (the usual 100 mil pin grid). The symbol stands as the editor's
// view lays it out at its default step of 10 pixels a unit, so a pixel is 0.254 mm: the
// body's left edge on x = 0, three units wide, its top edge (eHight/2) units above y = 0;
// the additional field three units left of it; inputs enter from the left and outputs
// leave to the right, one unit long, numbered 1..n in list order and unnamed ("~", as the
// tools' own libraries write an empty name); the info lines are texts inside the body.
// Reference "U", Value the type name.
//
// The tools read ~{..}, ^{..} and _{..} in a text as overbar, superscript and subscript,
// and ${..} as a variable; every text is written so that it shows as it stands (checked
// in the symbol editor of KiCad 6.0).

#include <string>
#include <string_view>
#include <vector>

#include "CLIB/element.h"
#include "symlib/progress.h"

namespace symlib {

// `progress`, when given, is advanced element by element.
std::string kicadLibrary(const std::vector<CElement*>& elements, Progress* progress = nullptr);

// The symbol names: type names in UTF-8 with each character a library identifier may not
// hold (control codes, ':', '\', '<', '>', '"', and '/', the path separator) replaced by
// '_', made unique with "_2", "_3", ... in linear time; an empty one is "element_<index>".
std::vector<std::string> kicadSymbolNames(const std::vector<CElement*>& elements);

// A UTF-8 text of the symbol's drawing as the tools show it literally: an empty
// superscript "^{}" between each of '~', '^', '_', '$' and a '{' after it, which the tools
// draw as nothing. (An empty overbar would do in a text too, and is how the tools
// themselves spell a literal "~{" when they convert old overbars, but in a field they draw
// it as a bar over the rest of the line.)
std::string kicadLiteralText(std::string_view utf8);
// The same for a field's value, which the tools also read for escapes such as "{lt}": each
// '{' of the text is written as their escape "{brace}" besides.
std::string kicadLiteralField(std::string_view utf8);

} // namespace symlib
