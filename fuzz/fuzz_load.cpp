// Arbitrary bytes as a library file. The parser must neither crash nor leak, must give a
// reason for every refusal, and a file it accepts must come back from the writer in its
// canonical form: the records read, text bytes after each terminator zeroed, pin sides
// as stored, nothing after the last record; and what it reports left out must be exactly
// the texts that had bytes after their terminator and the bytes after the last record.
// Both are worked out here from the layout alone, apart from the parser. Every library it
// accepts then goes through what symlib does with one, in memory: check, both lists, the JSON
// and KiCad exports (the JSON form must read back to the same file) and the SVG picture of
// each element.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "symlib/commands/check_command.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/list_command.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/kicad_export.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/pictures.h"
#include "symlib/outputs/render_svg.h"
#include "symlib/outputs/text_display.h"

namespace {

// (offset, width) of the text fields of a record before its pins.
constexpr std::size_t kTexts[5][2] = {{0, 20}, {22, 4}, {26, 4}, {30, 4}, {34, 4}};

int int16At(const std::uint8_t* at) {
    return std::int16_t(std::uint16_t(at[0] | at[1] << 8));
}

// Zeroes the bytes after the terminator; whether any of them was not 0.
bool zeroAfterTerminator(std::uint8_t* field, std::size_t width) {
    auto* end = static_cast<std::uint8_t*>(std::memchr(field, 0, width));
    if (end == nullptr)
        std::abort(); // the parser accepted a text without its terminator
    const bool padded = std::any_of(end, field + width, [](std::uint8_t b) { return b != 0; });
    std::fill(end, field + width, 0);
    return padded;
}

// The canonical file, and in `left` what the parser must report left out of it.
std::vector<std::uint8_t> canonical(const std::uint8_t* data, std::size_t size,
                                    LibraryLeftovers& left) {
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
        std::size_t field = 0;
        for (const auto& text : kTexts) {
            if (zeroAfterTerminator(record + text[0], text[1]))
                left.paddedTexts.push_back({std::size_t(i), library_format::TextField(field)});
            ++field;
        }
        if (zeroAfterTerminator(record + 40 + 4 * pins, 4))
            left.paddedTexts.push_back({std::size_t(i), library_format::TextField::Additional});
        pos += length;
    }
    left.trailingBytes = size - pos;
    return out;
}

// The two exports of the library as the files they write: the one place that calls them.
struct Exports {
    std::string json, kicad;
};
Exports exportsOf(const std::vector<CElement*>& elements) {
    return {symlib::libraryJson(elements), symlib::kicadLibrary(elements)};
}

// What symlib does with a library it has read, in memory; aborts where an answer is wrong.
void useAsSymlibDoes(const std::uint8_t* data, std::size_t size) {
    symlib::LoadedLibrary library;
    if (!symlib::parseLibraryBytes({data, size}, library).ok())
        std::abort(); // parseLibrary took it
    std::ostringstream report;
    symlib::checkLibrary(library, "fuzz", report);
    if (symlib::listText(library.elements).empty() || symlib::listJson(library.elements).empty())
        std::abort();
    const Exports exports = exportsOf(library.elements);
    const symlib::JsonLibrary back = symlib::readLibraryJson(exports.json);
    if (!back.faults.empty() || symlib::encodeStoredLibrary(back.list.get()) !=
                                    symlib::encodeStoredLibrary(library.list.get()))
        std::abort(); // the JSON form is lossless
    if (exports.kicad.empty())
        std::abort();
    for (const CElement* e : library.elements) {
        const SymbolLayout layout = symbolLayout(*e, symlib::kDefaultScale);
        const PixelRect area = symlib::pictureArea(layout);
        if (symlib::pictureSizeProblem(area.width(), area.height()).empty() &&
            symlib::symbolSvg(layout, area, std::string(symlib::fieldText(e->stringID))).empty())
            std::abort();
    }
}

} // namespace

// The file read in pieces, as a file is loaded, each piece exactly as large as the parse
// asks and in memory of its own: the same verdict as the whole in memory, and no byte read
// outside a piece (the sanitizer's report).
void sameInPieces(const std::uint8_t* data, std::size_t size, const LibraryParse& whole) {
    std::vector<std::uint8_t> piece;
    const LibraryPieces exact = [&](std::size_t pos, std::size_t n) {
        const std::size_t have = pos < size ? std::min(n, size - pos) : 0;
        piece = std::vector<std::uint8_t>(data + std::min(pos, size),
                                          data + std::min(pos, size) + have);
        return std::span<const std::uint8_t>(piece);
    };
    LibraryParse pieces = parseLibraryPieces(exact, size);
    if (pieces.ok() != whole.ok() || pieces.fault != whole.fault ||
        pieces.faultOffset != whole.faultOffset)
        std::abort();
    if (whole.ok() && encodeLibrary(pieces.count, pieces.list.get()) !=
                          encodeLibrary(whole.count, whole.list.get()))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LibraryLeftovers leftovers;
    LibraryParse parsed = parseLibrary({data, size}, &leftovers);
    sameInPieces(data, size, parsed);
    if (!parsed.list) {
        if (parsed.fault.empty() || parsed.faultOffset > size)
            std::abort();
        return 0;
    }
    std::vector<std::uint8_t> written = encodeLibrary(parsed.count, parsed.list.get());
    parsed.list.reset();
    LibraryLeftovers expected;
    if (written != canonical(data, size, expected))
        std::abort();
    if (leftovers.trailingBytes != expected.trailingBytes ||
        leftovers.paddedTexts.size() != expected.paddedTexts.size())
        std::abort();
    for (std::size_t i = 0; i < expected.paddedTexts.size(); ++i)
        if (leftovers.paddedTexts[i].element != expected.paddedTexts[i].element ||
            leftovers.paddedTexts[i].field != expected.paddedTexts[i].field)
            std::abort();
    useAsSymlibDoes(data, size);
    return 0;
}
