#pragma once
// Elements compared as a librarian compares them: equal when every field the file keeps is
// equal, and two libraries' elements paired in order, so that an element inserted or removed
// in the middle leaves the elements after it paired with themselves.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "CLIB/records/element.h"

namespace symlib {

// Whether the two hold the same type name, height, info lines, pins and additional field:
// the same record in a file.
bool sameElement(const CElement& a, const CElement& b);
// A hash of what sameElement compares, and of the type name alone.
std::uint64_t elementHash(const CElement& e);
std::uint64_t nameHash(const CElement& e);

struct Pairing {
    std::size_t a, b; // positions in the two sequences
};

// Pairs positions of two sequences that are equal (`equal`, with `keyA` and `keyB` their
// hashes), both in increasing order: the common ends first, then those whose key occurs
// once on either side, the longest increasing run of them, and so on between those; where
// no key is unique, each position takes the first equal one after the last paired. Near
// linear in the lengths, whatever the sequences hold.
std::vector<Pairing> pairInOrder(std::span<const std::uint64_t> keyA,
                                 std::span<const std::uint64_t> keyB,
                                 const std::function<bool(std::size_t, std::size_t)>& equal);

} // namespace symlib
