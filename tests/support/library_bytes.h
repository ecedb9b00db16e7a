#pragma once
// Library files written by hand from the file layout, field by field, so that the code
// that reads and writes them is held against the layout rather than against itself: the
// count (elements - 1), then per element the type name (20 bytes), height, four info lines
// (4 bytes each), kNum, the pins (IsInput, kHight) and the additional field (4 bytes);
// integers 16-bit little-endian, texts padded with zero bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/element_lists.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct FileBytes {
    Bytes bytes;
    FileBytes& i16(int value) {
        bytes.push_back(std::uint8_t(value & 0xFF));
        bytes.push_back(std::uint8_t((value >> 8) & 0xFF));
        return *this;
    }
    FileBytes& text(std::string_view text, std::size_t width) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.insert(bytes.end(), width - text.size(), 0);
        return *this;
    }
    FileBytes& record(const ElementData& e) {
        text(e.stringID, 20).i16(e.eHight);
        for (const auto& line : e.eInfo)
            text(line, 4);
        i16(e.kNum);
        for (const auto& pin : e.pins)
            i16(pin.isInput).i16(pin.kHight);
        return text(e.extInfo, 4);
    }
    FileBytes& library(const LibraryData& library) {
        i16(int(library.size()) - 1);
        for (const auto& e : library)
            record(e);
        return *this;
    }
};

inline Bytes fileOf(const LibraryData& library) {
    return FileBytes{}.library(library).bytes;
}

} // namespace testing_support
