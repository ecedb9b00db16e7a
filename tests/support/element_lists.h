#pragma once
// Element lists for the library file tests: built from plain values and read back into
// them, so that a whole library compares with one ==.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "CLIB/records/element.h"

namespace testing_support {

struct PinData {
    std::int16_t isInput; // the BOOL value held, 1 for an input
    std::int16_t kHight;
    friend bool operator==(const PinData&, const PinData&) = default;
};

struct ElementData {
    std::string stringID; // code page 866 bytes
    std::int16_t eHight = 0;
    std::array<std::string, 4> eInfo;
    std::int16_t kNum = 0; // kept apart from pins, to build lists whose kNum is <= 0
    std::vector<PinData> pins;
    std::string extInfo;
    friend bool operator==(const ElementData&, const ElementData&) = default;
};

using LibraryData = std::vector<ElementData>;

void PrintTo(const ElementData& e, std::ostream* os);

// A new list holding `library` in order; an empty one holds none. Texts longer than their
// field are cut so that the field keeps its terminator.
ElementList buildList(const LibraryData& library);

// The values of the list from `first`; a list whose links do not run both ways, or whose
// texts lack a terminator, is reported through a failed gtest assertion.
LibraryData listData(const CElement* first);

} // namespace testing_support
