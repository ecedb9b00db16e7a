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

#include "symlib/commands/symbol_import.h"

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

// A symbol's name or Value as a netlist reads it (kicadReading twice), with the "$^{}{" the
// export writes for a "${" made "${" again: the type name the export wrote.
std::string kicadNameRead(std::string_view name);

// A text of a symbol's drawing as KiCad reads it (once), with the empty superscript "^{}"
// the export puts between a markup sign and a '{' taken out again.
std::string kicadLiteralRead(std::string_view text);

} // namespace symlib
