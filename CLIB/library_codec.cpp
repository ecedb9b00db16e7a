#include "CLIB/library_codec.h"

#include <algorithm>
#include <cstring>

using namespace library_format;

namespace {

// The names of the text fields in file order, as messages call them.
constexpr const char* kTextFieldNames[kTextFields] = {
    "type name", "info line 1", "info line 2", "info line 3", "info line 4", "additional field"};
constexpr const char* const* kEInfoNames = kTextFieldNames + 1;

// The file being written: bytes taken in order from a buffer that grows by doubling. Every
// byte is 0 until it is written, so a text field needs only its text copied. One bounds test
// a field, not one a byte: a full library is some 300 000 fields.
struct Output {
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
};

std::uint8_t* take(Output& out, std::size_t n) {
    if (out.size + n > out.bytes.size())
        out.bytes.resize(std::max(2 * out.bytes.size(), out.size + n));
    std::uint8_t* at = out.bytes.data() + out.size;
    out.size += n;
    return at;
}

void storeInt16(std::uint8_t* at, std::int16_t value) {
    auto bits = std::uint16_t(value);
    at[0] = std::uint8_t(bits & 0xFF);
    at[1] = std::uint8_t(bits >> 8);
}

void putInt16(Output& out, std::int16_t value) {
    storeInt16(take(out, 2), value);
}

std::int16_t getInt16(const std::uint8_t* at) {
    return std::int16_t(std::uint16_t(at[0] | (at[1] << 8)));
}

// A text field of `size` bytes: the text up to its terminator, at most size - 1 bytes, then
// zeros, so the field always ends with the terminator whatever memory held. The texts are a
// few bytes long: a plain loop beats a library call here.
template <std::size_t N> void putText(Output& out, const char (&text)[N]) {
    std::uint8_t* at = take(out, N);
    for (std::size_t i = 0; i < N - 1 && text[i] != 0; ++i)
        at[i] = std::uint8_t(text[i]);
}

// Copies a text field; the bytes after its terminator become zeros in memory. False when
// the field has no terminator. Fields are 4 or 20 bytes, a quarter of a million of them in a
// full library: plain loops, not library calls, which cost more than the copy itself.
template <std::size_t N> bool getText(char (&text)[N], const std::uint8_t* at) {
    std::size_t i = 0;
    for (; i < N && at[i] != 0; ++i)
        text[i] = char(at[i]);
    if (i == N)
        return false;
    for (; i < N; ++i)
        text[i] = '\0';
    return true;
}

std::string elementName(long index) {
    return "element " + std::to_string(index + 1);
}

// Whether the bytes after the terminator of a field known to hold one are all 0.
bool zeroAfterTerminator(const std::uint8_t* at, std::size_t size) {
    std::size_t i = 0;
    while (at[i] != 0)
        ++i;
    for (++i; i < size; ++i)
        if (at[i] != 0)
            return false;
    return true;
}

// What record `element` (whose additional field is at `extAt`) leaves out: its text fields
// that hold bytes after their terminator, and the `after` bytes that follow it, which are
// trailing bytes if it is the last.
void noteLeftovers(LibraryLeftovers& leftovers, long element, const std::uint8_t* record,
                   std::size_t extAt, std::size_t after) {
    const std::size_t at[kTextFields] = {kStringIdOffset,
                                         kEInfoOffset,
                                         kEInfoOffset + kEInfoSize,
                                         kEInfoOffset + 2 * kEInfoSize,
                                         kEInfoOffset + 3 * kEInfoSize,
                                         extAt};
    const std::size_t size[kTextFields] = {
        sizeof(CElement::stringID), kEInfoSize, kEInfoSize, kEInfoSize, kEInfoSize, kExtInfoSize};
    for (std::size_t field = 0; field < kTextFields; ++field)
        if (!zeroAfterTerminator(record + at[field], size[field]))
            leftovers.paddedTexts.push_back({std::size_t(element), TextField(field)});
    leftovers.trailingBytes = after;
}

LibraryParse failure(CElement* partial, std::size_t offset, std::string sentence) {
    deleteEInfo(partial);
    return LibraryParse{ElementList{}, -1, offset,
                        std::move(sentence) + " at byte " + std::to_string(offset)};
}

// The arena a file of `size` bytes counting `count` + 1 elements can need at most: as many
// elements as it has room for, and pins for every byte left over, no more than their kNum
// allows. Exact for a file without bytes after its last record.
std::size_t arenaBytes(std::size_t size, long count) {
    const std::size_t room = size > kCountSize ? size - kCountSize : 0;
    const std::size_t elements = std::min(std::size_t(count) + 1, room / kRecordSize);
    const std::size_t pins =
        std::min((room - elements * kRecordSize) / kPinSize, elements * std::size_t(kMaxPins));
    return listBytes(elements, pins);
}

} // namespace

std::vector<std::uint8_t> encodeLibrary(int count, const CElement* first) {
    if (first == nullptr || count < 0)
        return {};
    const long limit = long(std::min(count, kMaxCount)) + 1;

    // One walk of the list: the count is written when the records are. A walk costs more
    // than the encoding, its nodes lying wherever the heap put them.
    Output out;
    out.bytes.resize(kCountSize + std::size_t(limit) * kRecordSize);
    take(out, kCountSize);
    long records = 0;
    for (const CElement* e = first; e != nullptr && records < limit; e = e->next, ++records) {
        putText(out, e->stringID);
        putInt16(out, e->eHight);
        for (const auto& line : e->eInfo)
            putText(out, line);
        std::size_t kNumAt = out.size;
        putInt16(out, e->kNum);
        int pins = 0;
        for (const CKontact* k = e->firstKont; k != nullptr && pins < e->kNum; k = k->next) {
            std::uint8_t* pin = take(out, kPinSize);
            storeInt16(pin, k->IsInput);
            storeInt16(pin + 2, k->kHight);
            ++pins;
        }
        if (e->kNum > 0 && pins < e->kNum)
            storeInt16(out.bytes.data() + kNumAt, std::int16_t(pins));
        putText(out, e->extInfo);
    }
    storeInt16(out.bytes.data(), std::int16_t(records - 1));
    out.bytes.resize(out.size);
    // A count far above the list's length must not leave its guess of memory behind.
    if (out.bytes.capacity() > 2 * out.bytes.size())
        out.bytes.shrink_to_fit();
    return std::move(out.bytes);
}

const char* library_format::textFieldName(TextField field) {
    return kTextFieldNames[std::size_t(field)];
}

LibraryParse parseLibrary(std::span<const std::uint8_t> bytes, LibraryLeftovers* leftovers) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    if (size < kCountSize)
        return failure(nullptr, 0,
                       size == 0 ? "file ends before the element count"
                                 : "file ends inside the element count");
    const std::int16_t count = getInt16(data);
    if (count < 0)
        return failure(nullptr, 0, "element count " + std::to_string(count) + " is negative");

    const std::size_t arena = arenaBytes(size, count);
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
        // Given the last element, insertElement appends without walking the list. Made
        // before its fields are checked, so that each text is looked at once, as it is
        // copied; a fault frees it with the rest.
        CElement* e = last != nullptr ? insertElement(last) : newElementList(arena);
        if (e == nullptr)
            return failure(first, pos, "no memory for " + elementName(i));
        if (first == nullptr)
            first = e;
        last = e;
        if (!getText(e->stringID, record + kStringIdOffset))
            return failure(first, pos + kStringIdOffset,
                           "the type name of " + elementName(i) + " has no terminating 0");
        for (std::size_t line = 0; line < 4; ++line)
            if (!getText(e->eInfo[line], record + kEInfoOffset + line * kEInfoSize))
                return failure(first, pos + kEInfoOffset + line * kEInfoSize,
                               std::string("the ") + kEInfoNames[line] + " of " + elementName(i) +
                                   " has no terminating 0");
        e->eHight = getInt16(record + kEHightOffset);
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
        if (!getText(e->extInfo, record + extAt))
            return failure(first, pos + extAt,
                           "the additional field of " + elementName(i) + " has no terminating 0");
        e->kNum = kNum;
        CKontact* k = appendKontacts(e, int(pins));
        if (pins > 0 && k == nullptr)
            return failure(first, pos + kPinsOffset, "no memory for the pins of " + elementName(i));
        for (const std::uint8_t* pin = record + kPinsOffset; k != nullptr;
             k = k->next, pin += kPinSize) {
            // Kept as stored: 1 is an input, 0 an output, and any other value, which the symbol
            // view draws as an output, must come back unchanged when the library is saved.
            k->IsInput = BOOL(getInt16(pin));
            k->kHight = getInt16(pin + 2);
        }
        e->curKont = e->firstKont;
        pos += extAt + kExtInfoSize;
        if (leftovers != nullptr)
            noteLeftovers(*leftovers, i, record, extAt, size - pos);
    }
    return LibraryParse{ElementList(first), count, 0, {}};
}
