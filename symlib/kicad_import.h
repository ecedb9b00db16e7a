#pragma once
// Reading a KiCad symbol library (the S-expression "kicad_symbol_lib" of KiCad 6 and later)
// into the symbols it holds, for symbol_import.h to make elements of. Lengths are read in
// nanometres; a grid unit is 2.54 mm.
//
// The file is not trusted: the reading is one pass over its text, holding what the symbols
// keep (never a tree of the file), lists nested to any depth are skipped by counting, and
// the first fault ends it with the line it is on.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "symlib/symbol_import.h"

namespace symlib {

struct KicadLibrary {
    std::vector<ForeignSymbol> symbols; // in file order
    // For each symbol, the index of the one whose drawing it has: its own, or that of the
    // symbol it extends (which KiCad requires to stand before it).
    std::vector<std::size_t> drawnBy;
    std::string fault; // "" when the whole file was read
    std::size_t faultLine = 0;
};

KicadLibrary readKicadLibrary(std::string_view text);

// A field's value as KiCad reads its escapes once: "{brace}" a '{', "{slash}" a '/' and the
// other escape names what they name; a group after '$', '~', '^' or '_' (a text variable
// or markup) and one naming no escape kept as they stand, their insides read; a '{' never
// closed kept. A KiCad netlist holds a library's Value read twice.
std::string kicadUnescaped(std::string_view text);

// The text of a drawing's text item as the export wrote it back: the empty superscript
// "^{}" it puts between a markup sign and a '{' taken out.
std::string kicadLiteralRead(std::string_view text);

} // namespace symlib
