// Arbitrary bytes as a library file. The parser must neither crash nor leak, must give a
// reason for every refusal, and a file it accepts must come back from the writer in its
// canonical form: the records read, text bytes after each terminator zeroed, pin sides
// as stored, nothing after the last record. The canonical form is worked out here from the
// layout alone, apart from the parser.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CLIB/library_codec.h"

namespace {

// (offset, width) of the text fields of a record before its pins.
constexpr std::size_t kTexts[5][2] = {{0, 20}, {22, 4}, {26, 4}, {30, 4}, {34, 4}};

int int16At(const std::uint8_t* at) {
    return std::int16_t(std::uint16_t(at[0] | at[1] << 8));
}

void zeroAfterTerminator(std::uint8_t* field, std::size_t width) {
    auto* end = static_cast<std::uint8_t*>(std::memchr(field, 0, width));
    if (end == nullptr)
        std::abort(); // the parser accepted a text without its terminator
    std::fill(end, field + width, 0);
}

std::vector<std::uint8_t> canonical(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(data, data + 2);
    std::size_t pos = 2;
    for (int i = 0; i <= int16At(data); ++i) {
        std::size_t pins = std::size_t(std::max(int16At(data + pos + 38), 0));
        std::size_t length = 44 + 4 * pins;
        if (pos + length > size)
            std::abort(); // the parser accepted a record that runs past the end
        std::size_t at = out.size();
        out.insert(out.end(), data + pos, data + pos + length);
        std::uint8_t* record = out.data() + at;
        for (const auto& text : kTexts)
            zeroAfterTerminator(record + text[0], text[1]);
        zeroAfterTerminator(record + 40 + 4 * pins, 4);
        pos += length;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LibraryParse parsed = parseLibrary({data, size});
    if (!parsed.list) {
        if (parsed.fault.empty() || parsed.faultOffset > size)
            std::abort();
        return 0;
    }
    std::vector<std::uint8_t> written = encodeLibrary(parsed.count, parsed.list.get());
    parsed.list.reset();
    if (written != canonical(data, size))
        std::abort();
    return 0;
}
