#pragma once
// symlib check: what a well-formed library holds that the editor would draw badly.

#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "symlib/outputs/library_io.h"

namespace symlib {

// Of each kind of warning, at most this many lines an element; one more line counts the rest.
inline constexpr std::size_t kLinesPerKind = 3;

// Prints "<file>: <warning>" for each warning the moment it is found, each led by its
// element's label ("element 2 (DD1): ..."), then "<file>: note: <note>" for what the file
// holds beyond what the editor reads (it draws nothing badly, but the library written back
// is not the same bytes). Nothing is kept: memory does not grow with the warnings. Returns
// the number of warnings, those only counted included.
//
// Warns of a height of 0 or less, a symbol taller than KiCad's largest sheet, a pin
// outside 0..eHight, two pins at one position on the same side (which the schematic tools
// take for one connection), a stored IsInput other than 0 or 1 (drawn as an output), and
// texts holding bytes that are not printable.
std::size_t checkLibrary(const LoadedLibrary& library, std::string_view file, std::ostream& out);

} // namespace symlib
