#include "symlib/library_io.h"

#include <algorithm>

#include "CLIB/library_codec.h"
#include "CLIB/safe_file.h"
#include "symlib/output_files.h"

namespace symlib {

namespace {

using namespace library_format;

std::int16_t getInt16(const std::uint8_t* at) {
    return std::int16_t(std::uint16_t(at[0] | (at[1] << 8)));
}

bool zeroAfterTerminator(const std::uint8_t* field, std::size_t size) {
    const auto* end = field + size;
    const auto* terminator = std::find(field, end, std::uint8_t(0));
    return std::all_of(terminator, end, [](std::uint8_t b) { return b == 0; });
}

// Record i of a well-formed file starts at `pos`; calls visit(record, pins) for each, where
// pins is the number of pin entries it holds, and returns the end of the last record.
template <typename Visit>
std::size_t walkRecords(std::span<const std::uint8_t> bytes, std::size_t records, Visit visit) {
    std::size_t pos = kCountSize;
    for (std::size_t i = 0; i < records; ++i) {
        const std::int16_t kNum = getInt16(bytes.data() + pos + kKNumOffset);
        const std::size_t pins = kNum > 0 ? std::size_t(kNum) : 0;
        visit(i, pos, pins);
        pos += kRecordSize + pins * kPinSize;
    }
    return pos;
}

const char* const kEInfoNames[4] = {"info line 1", "info line 2", "info line 3", "info line 4"};

} // namespace

LoadResult parseLibraryBytes(std::span<const std::uint8_t> bytes, LoadedLibrary& out) {
    out = LoadedLibrary{};
    LibraryParse parse = parseLibrary(bytes);
    if (!parse.list)
        return {LoadError::Damaged, parse.fault, parse.faultOffset};
    out.list = std::move(parse.list);
    for (CElement* e = out.list.get(); e != nullptr; e = e->next)
        out.elements.push_back(e);

    // The editor's reader has checked the layout; look for what it leaves out.
    const std::size_t end = walkRecords(
        bytes, out.elements.size(), [&](std::size_t i, std::size_t pos, std::size_t pins) {
            const std::uint8_t* record = bytes.data() + pos;
            const CElement* e = out.elements[i];
            const std::string element = "element " + std::to_string(i + 1);
            if (!zeroAfterTerminator(record + kStringIdOffset, sizeof e->stringID))
                out.paddedTexts.push_back("the type name of " + element);
            for (std::size_t line = 0; line < 4; ++line)
                if (!zeroAfterTerminator(record + kEInfoOffset + line * kEInfoSize, kEInfoSize))
                    out.paddedTexts.push_back(std::string("the ") + kEInfoNames[line] + " of " +
                                              element);
            if (!zeroAfterTerminator(record + kPinsOffset + pins * kPinSize, kExtInfoSize))
                out.paddedTexts.push_back("the additional field of " + element);
        });
    out.trailingBytes = bytes.size() - end;
    return {LoadError::None, {}, 0};
}

LoadResult loadLibrary(const std::string& path, LoadedLibrary& out) {
    out = LoadedLibrary{};
    FileContents file = readWholeFile(path, kMaxLibraryFileBytes + 1);
    switch (file.error) {
    case FileError::None:
        break;
    case FileError::Read:
        return {LoadError::Unreadable, "cannot read: " + file.reason, 0};
    default:
        return {LoadError::Unreadable, "cannot open: " + file.reason, 0};
    }
    if (file.bytes.size() > kMaxLibraryFileBytes)
        return {LoadError::Unreadable,
                "larger than " + std::to_string(kMaxLibraryFileBytes >> 20) +
                    " MiB, too large for a symbol library",
                0};
    return parseLibraryBytes(file.bytes, out);
}

std::vector<std::uint8_t> encodeStoredLibrary(const CElement* first) {
    std::size_t records = 0;
    for (const CElement* e = first; e != nullptr; e = e->next)
        ++records;
    return records == 0 ? std::vector<std::uint8_t>{} : encodeLibrary(int(records) - 1, first);
}

std::string writeOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    return failureText(writeFileAtomically(path, bytes));
}

} // namespace symlib
