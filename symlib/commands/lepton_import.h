#pragma once
// Reading a symbol file of Lepton-EDA (and gEDA), file format 1 or 2, into the symbol it
// holds, for symbol_import.h to make an element of. Lengths are mils; a grid unit is 100.
//
// The file is not trusted: it is read line by line in one pass, and the first fault ends
// the reading with the line it is on.

#include <cstddef>
#include <string>
#include <string_view>

#include "symlib/commands/symbol_import.h"

namespace symlib {

struct LeptonFile {
    ForeignSymbol symbol;
    std::string fault; // "" when the whole file was read
    std::size_t faultLine = 0;
};

// `name` is what messages call the symbol (its file's name).
LeptonFile readLeptonSymbol(std::string_view text, std::string name);

// A text line as Lepton shows it: "\\" one backslash, "\_" (which turns an overbar on or
// off) nothing; and the blank the export puts after the first '=' of a text that would
// otherwise read as an attribute taken out again.
std::string leptonTextRead(std::string_view line);

} // namespace symlib
