#pragma once
// The libraries the benchmarks work on: every element a full one, so that what is measured
// is the largest amount of work an element can ask for.

#include <cstddef>
#include <string>

#include "CLIB/records/element.h"

namespace bench {

// The most elements a library file counts (a 16-bit index of the last one).
inline constexpr int kFullLibrary = 32768;
inline constexpr int kPinsPerElement = 8;

// A list of `elements` elements with kPinsPerElement pins each, an additional field and
// texts filling their fields; built in linear time through the editor's own list calls.
ElementList buildLibrary(int elements);

// The bytes of one element record of buildLibrary's list and of a whole file of `elements`
// of them, as the codec writes them.
std::size_t fileSize(int elements);

// Peak and current resident size of this process in kB, from /proc/self/status; -1 when
// the line is missing.
long residentKb(const std::string& field);

} // namespace bench
