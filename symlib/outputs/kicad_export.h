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
// ${..} as a variable, and escapes such as {lt} and {brace}: once when they read the
// library (what the drawing shows), and once more when they write a field's value into a
// netlist or a bill of materials. A Value, and the symbol's name, which a placed symbol
// takes for its Value, are written so that both readings give the type name back; where
// none can (see kicadField), the netlist's text wins. No text holds a variable. Texts of
// the drawing alone (info lines, the additional field) are written to show as they stand.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CLIB/records/element.h"
#include "platform/files/safe_file.h"
#include "symlib/outputs/export_fields.h"
#include "symlib/outputs/progress.h"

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

// The symbol names: each type name written as the Value is (see kicadField), so that the
// Value of a placed symbol, which KiCad takes from the name, reads as the type name; a
// character a library identifier may not hold (':', '\\', '<', '>', '"', and '/', the path
// separator) is written as its escape ({colon}, {backslash}, ...), or as '_' where an escape
// would be read as markup (right after '$', '^' or '_', or inside markup's braces). Equal
// names get "_2", "_3", ... in linear time; an empty one is "element_<index>".
std::vector<std::string> kicadSymbolNames(const std::vector<CElement*>& elements);

// How KiCad 6 reads the escapes of a text once: "{lt}", "{brace}" and the other names
// between braces become their characters, "{}" a '{'; any other group stays a group, its
// inside read in turn, and one left unclosed gets its '}'; '$', '^' or '_' followed by '{'
// is kept as it stands up to the first '}'; a text of at most two characters is kept whole.
std::string kicadReading(std::string_view text);

// The description a native symbol carries (ki_description): the info lines that hold
// something, in order, a blank between them, in UTF-8.
std::string infoDescription(const CElement& e);

// A UTF-8 text of the symbol's drawing written so that KiCad shows it literally: one
// reading of it gives the text with an empty superscript "^{}" between each of '~', '^',
// '_', '$' and a '{' after it, which KiCad draws as nothing. (An empty overbar would do in
// a text too, and is how KiCad itself spells a literal "~{" when it converts old overbars,
// but in a field it draws it as a bar over the rest of the line.)
std::string kicadLiteralText(std::string_view utf8);

// A field's value written so that KiCad's two readings of it (when it loads the library,
// what the drawing shows; and again when it writes the value into a netlist or a bill of
// materials) give `utf8` back, where a '{' is written "{brace}" for each reading that
// would take it otherwise. The markup of ~{..}, ^{..}, _{..} is left to draw as markup. A
// text variable is never written: each "${" becomes "$^{}{", which KiCad shows as "${"
// (the superscript is empty) and never looks up, so that no field can refer to itself;
// netlists then carry "$^{}{".
std::string kicadField(std::string_view utf8);

} // namespace symlib
