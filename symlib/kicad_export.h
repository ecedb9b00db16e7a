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
// Reference the given prefix ("U"), Value the type name, Footprint as given.
//
// The tools read ~{..}, ^{..} and _{..} in a text as overbar, superscript and subscript,
// ${..} as a variable, and escapes such as {lt} and {brace} in a field's value: once when
// they read the library (what the drawing shows), and once more when they write the value
// into a netlist or a bill of materials. A Value is written so that both readings give
// the type name back; where none can (see kicadField), the netlist's text wins. Texts of
// the drawing alone (info lines, the additional field) are written to show as they stand.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CLIB/records/element.h"
#include "platform/files/safe_file.h"
#include "symlib/export_fields.h"
#include "symlib/progress.h"

namespace symlib {

// Writes the symbols of `elements`, named `names` (kicadSymbolNames of the whole library,
// so that the parts of a split library keep their names), as one library to `sink` in
// pieces, so that memory does not grow with the output. `progress`, when given, is
// advanced element by element from `done`. Returns "" when all was written, else why not.
std::string writeKicadLibrary(std::span<CElement* const> elements,
                              std::span<const std::string> names, const ExportFields& fields,
                              const ByteSink& sink, Progress* progress = nullptr,
                              std::size_t done = 0);
// The whole library's text in memory.
std::string kicadLibrary(const std::vector<CElement*>& elements, const ExportFields& fields = {});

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

// A field's value written so that the tools' two readings of escapes (the library's, then
// the netlist's) give `utf8` back: a '{' that would start an escape or stay unclosed
// becomes "{brace}", once for each reading, and every other text is written as it stands.
// The markup of ~{..}, ^{..}, _{..} cannot be escaped in a way both readings undo, so the
// netlist keeps such a text and the drawing shows its overbar, superscript or subscript;
// ${..} names a variable, which the tools put in where the project or the symbol (its
// own fields) defines it.
std::string kicadField(std::string_view utf8);

} // namespace symlib
