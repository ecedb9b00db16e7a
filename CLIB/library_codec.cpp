#include "CLIB/library_codec.h"

#include <algorithm>
#include <cstring>

using namespace library_format;

namespace {

constexpr std::int16_t kFileInput = 1; // IsInput of an input pin in the file; 0 is an output

// The names of the text fields, as a fault message calls them.
constexpr const char* kEInfoNames[4] = {"info line 1", "info line 2", "info line 3", "info line 4"};

void putInt16(std::vector<std::uint8_t>& out, std::int16_t value) {
    auto bits = std::uint16_t(value);
    out.push_back(std::uint8_t(bits & 0xFF));
    out.push_back(std::uint8_t(bits >> 8));
}

std::int16_t getInt16(const std::uint8_t* at) {
    return std::int16_t(std::uint16_t(at[0] | (at[1] << 8)));
}

// A text field of `size` bytes: the text up to its terminator, at most size - 1 bytes, then
// zeros, so the field always ends with the terminator whatever memory held.
template <std::size_t N> void putText(std::vector<std::uint8_t>& out, const char (&text)[N]) {
    std::size_t length = strnlen(text, N - 1);
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), N - length, 0);
}

// Copies a field known to hold its terminator; the bytes after it become zeros in memory.
template <std::size_t N> void getText(char (&text)[N], const std::uint8_t* at) {
    std::size_t length = strnlen(reinterpret_cast<const char*>(at), N);
    std::fill(std::begin(text), std::end(text), '\0');
    std::memcpy(text, at, length);
}

bool terminated(const std::uint8_t* at, std::size_t size) {
    return std::memchr(at, 0, size) != nullptr;
}

std::string elementName(long index) {
    return "element " + std::to_string(index + 1);
}

LibraryParse failure(CElement* partial, std::size_t offset, std::string sentence) {
    deleteEInfo(partial);
    return LibraryParse{nullptr, -1, offset,
                        std::move(sentence) + " at byte " + std::to_string(offset)};
}

} // namespace

std::vector<std::uint8_t> encodeLibrary(int count, const CElement* first) {
    if (first == nullptr || count < 0)
        return {};
    const long limit = long(std::min(count, kMaxCount)) + 1;
    long records = 0;
    for (const CElement* e = first; e != nullptr && records < limit; e = e->next)
        ++records;

    std::vector<std::uint8_t> out;
    out.reserve(kCountSize + std::size_t(records) * kRecordSize);
    putInt16(out, std::int16_t(records - 1));
    const CElement* e = first;
    for (long i = 0; i < records; ++i, e = e->next) {
        putText(out, e->stringID);
        putInt16(out, e->eHight);
        for (const auto& line : e->eInfo)
            putText(out, line);
        std::size_t kNumAt = out.size();
        putInt16(out, e->kNum);
        int pins = 0;
        for (const CKontact* k = e->firstKont; k != nullptr && pins < e->kNum; k = k->next) {
            putInt16(out, k->IsInput == TRUE ? kFileInput : 0);
            putInt16(out, k->kHight);
            ++pins;
        }
        if (e->kNum > 0 && pins < e->kNum) {
            out[kNumAt] = std::uint8_t(pins & 0xFF);
            out[kNumAt + 1] = std::uint8_t(pins >> 8);
        }
        putText(out, e->extInfo);
    }
    return out;
}

LibraryParse parseLibrary(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size < kCountSize)
        return failure(nullptr, 0,
                       size == 0 ? "file ends before the element count"
                                 : "file ends inside the element count");
    const std::int16_t count = getInt16(data);
    if (count < 0)
        return failure(nullptr, 0, "element count " + std::to_string(count) + " is negative");

    CElement* first = nullptr;
    CElement* last = nullptr;
    std::size_t pos = kCountSize;
    for (long i = 0; i <= count; ++i) {
        const std::size_t left = size - pos;
        const std::uint8_t* record = data + pos;
        if (left < kPinsOffset)
            return failure(first, pos,
                           "file ends inside " + elementName(i) + " of " +
                               std::to_string(count + 1));
        if (!terminated(record + kStringIdOffset, sizeof(CElement::stringID)))
            return failure(first, pos + kStringIdOffset,
                           "the type name of " + elementName(i) + " has no terminating 0");
        for (std::size_t line = 0; line < 4; ++line)
            if (!terminated(record + kEInfoOffset + line * kEInfoSize, kEInfoSize))
                return failure(first, pos + kEInfoOffset + line * kEInfoSize,
                               std::string("the ") + kEInfoNames[line] + " of " + elementName(i) +
                                   " has no terminating 0");
        const std::int16_t kNum = getInt16(record + kKNumOffset);
        const std::size_t pins = kNum > 0 ? std::size_t(kNum) : 0;
        const std::size_t pinBytes = pins * kPinSize;
        if (left - kPinsOffset < pinBytes)
            return failure(first, pos + kPinsOffset,
                           "file ends inside the " + std::to_string(pins) + " pins of " +
                               elementName(i));
        const std::size_t extAt = kPinsOffset + pinBytes;
        if (left - extAt < kExtInfoSize)
            return failure(first, pos + extAt,
                           "file ends inside the additional field of " + elementName(i));
        if (!terminated(record + extAt, kExtInfoSize))
            return failure(first, pos + extAt,
                           "the additional field of " + elementName(i) + " has no terminating 0");

        CElement* e = insertElement(last);
        if (e == nullptr)
            return failure(first, pos, "no memory for " + elementName(i));
        if (first == nullptr)
            first = e;
        last = e;
        getText(e->stringID, record + kStringIdOffset);
        e->eHight = getInt16(record + kEHightOffset);
        for (std::size_t line = 0; line < 4; ++line)
            getText(e->eInfo[line], record + kEInfoOffset + line * kEInfoSize);
        e->kNum = kNum;
        for (std::size_t p = 0; p < pins; ++p) {
            const std::uint8_t* pin = record + kPinsOffset + p * kPinSize;
            CKontact* k = appendKontact(e);
            if (k == nullptr)
                return failure(first, pos + kPinsOffset + p * kPinSize,
                               "no memory for the pins of " + elementName(i));
            k->IsInput = getInt16(pin) == kFileInput ? TRUE : FALSE;
            k->kHight = getInt16(pin + 2);
        }
        e->curKont = e->firstKont;
        getText(e->extInfo, record + extAt);
        pos += extAt + kExtInfoSize;
    }
    return LibraryParse{first, count, 0, {}};
}
