#pragma once
// symlib check: what a well-formed library holds that the editor would draw badly.

#include <string>
#include <vector>

#include "symlib/library_io.h"

namespace symlib {

struct CheckReport {
    // Each about one element, led by its label: "element 2 (DD1): ...".
    std::vector<std::string> warnings;
    // What a file holds beyond what the editor reads: it does not draw badly, but the
    // library written back from it is not the same bytes.
    std::vector<std::string> notes;
};

// Warns of a height of 0 or less, a pin outside 0..eHight, two pins at one position on
// the same side, a stored IsInput other than 0 or 1 (drawn as an output), and texts holding
// bytes that are not printable.
CheckReport checkLibrary(const LoadedLibrary& library);

} // namespace symlib
