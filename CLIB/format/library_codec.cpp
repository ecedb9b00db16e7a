#include "CLIB/format/library_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/language/translations.h"

using namespace library_format;
using language::fill;

namespace {

// The names of the text fields in file order, as messages call them.
// Marked for the translations of the messages that name them.
constexpr const char* kTextFieldNames[kTextFields] = {N_("type name"),   N_("info line 1"),
                                                      N_("info line 2"), N_("info line 3"),
                                                      N_("info line 4"), N_("additional field")};

// The file being written: bytes taken in order into a buffer of a piece's size, handed to the
// sink whenever the next record might not fit, so that a save costs one piece of memory and
// no more, reused. Every byte of a record is written, zeros included: the buffer is never
// cleared. One bounds test a record, not one a field: a full library is some 300 000 fields.
struct Output {
    static constexpr std::size_t kPiece = 1024 * 1024;
    // The largest record: the most pins.
    static constexpr std::size_t kLargest = kRecordSize + std::size_t(kMaxPins) * kPinSize;
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kPiece + kLargest]};
    std::size_t size = 0;
    const ByteSink& sink;
    bool failed = false;

    // Room for a record: the piece so far handed over first when it is full.
    void makeRoom() {
        if (size >= kPiece)
            flush();
    }
    void flush() {
        if (size > 0 && !failed)
            failed = !sink({bytes.get(), size});
        size = 0;
    }
};

std::uint8_t* take(Output& out, std::size_t n) {
    std::uint8_t* at = out.bytes.get() + out.size;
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
    std::memset(at, 0, N); // of a size known here: a store or two, no call
    for (std::size_t i = 0; i < N - 1 && text[i] != 0; ++i)
        at[i] = std::uint8_t(text[i]);
}

// How a text field read: it had no terminator, or it had one with only zeros after it, or
// it held other bytes after it (which the list does not keep).
enum class TextRead { NoTerminator, Clean, Padded };

// Copies a text field; the bytes after its terminator become zeros in memory. Fields are 4
// or 20 bytes, a quarter of a million of them in a full library: plain loops, not library
// calls, which cost more than the copy itself.
template <std::size_t N> TextRead getText(char (&text)[N], const std::uint8_t* at) {
    std::size_t i = 0;
    for (; i < N && at[i] != 0; ++i)
        text[i] = char(at[i]);
    if (i == N)
        return TextRead::NoTerminator;
    bool padded = false;
    for (; i < N; ++i) {
        padded |= at[i] != 0;
        text[i] = '\0';
    }
    return padded ? TextRead::Padded : TextRead::Clean;
}

std::string elementName(long index) {
    return _("element ") + std::to_string(index + 1);
}

LibraryParse failure(std::size_t offset, std::string sentence) {
    return LibraryParse{ElementList{}, -1, offset,
                        std::move(sentence) + _(" at byte ") + std::to_string(offset)};
}

LibraryParse noMemory(std::size_t offset, std::string sentence) {
    LibraryParse parse = failure(offset, std::move(sentence));
    parse.noMemory = true;
    return parse;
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

// One element's record, into room made for it.
void putRecord(Output& out, const CElement& e) {
    out.makeRoom();
    putText(out, e.stringID);
    putInt16(out, e.eHight);
    for (const auto& line : e.eInfo)
        putText(out, line);
    std::uint8_t* kNumAt = take(out, 2);
    storeInt16(kNumAt, e.kNum);
    int pins = 0;
    for (const CKontact& k : numberedPins(e)) {
        std::uint8_t* pin = take(out, kPinSize);
        storeInt16(pin, k.IsInput);
        storeInt16(pin + 2, k.kHight);
        ++pins;
    }
    if (e.kNum > 0 && pins < e.kNum)
        storeInt16(kNumAt, std::int16_t(pins));
    putText(out, e.extInfo);
}

// Hands to `sink` the file of at most `limit` records of the list from `first`, the count
// saying `limit` records; how many records the list had for it.
long encodeRecords(long limit, const CElement* first, const ByteSink& sink, bool& failed) {
    Output out{.sink = sink};
    putInt16(out, std::int16_t(limit - 1));
    long records = 0;
    for (const CElement* e = first; e != nullptr && records < limit && !out.failed;
         e = e->next, ++records)
        putRecord(out, *e);
    out.flush();
    failed = out.failed;
    return records;
}

long recordLimit(int count) {
    return long(std::min(count, kMaxCount)) + 1;
}

// A sink that appends to `file`, reserving `expected` bytes first.
ByteSink appendingTo(std::vector<std::uint8_t>& file, std::size_t expected) {
    file.reserve(expected);
    return [&file](std::span<const std::uint8_t> piece) {
        file.insert(file.end(), piece.begin(), piece.end());
        return true;
    };
}

} // namespace

bool encodeLibrary(int count, const CElement* first, const ByteSink& sink) {
    if (first == nullptr || count < 0)
        return true;
    // The count goes first, before the list is walked: a list shorter than it says is
    // refused once its end is found, rather than walked twice.
    bool failed = false;
    if (encodeRecords(recordLimit(count), first, sink, failed) < recordLimit(count) && !failed) {
        errno = EINVAL;
        return false;
    }
    return !failed;
}

std::vector<std::uint8_t> encodeLibrary(int count, const CElement* first) {
    std::vector<std::uint8_t> file;
    if (first == nullptr || count < 0)
        return file;
    const ByteSink append =
        appendingTo(file, kCountSize + std::size_t(recordLimit(count)) * kRecordSize);
    bool failed = false;
    const long records = encodeRecords(recordLimit(count), first, append, failed);
    // In memory the count is put right when the list ends sooner.
    storeInt16(file.data(), std::int16_t(records - 1));
    // A count far above the list's length must not leave its guess of memory behind.
    if (file.capacity() > 2 * file.size())
        file.shrink_to_fit();
    return file;
}

std::vector<std::uint8_t> encodeElements(std::span<const CElement* const> elements) {
    std::vector<std::uint8_t> file;
    if (elements.empty() || elements.size() > kMaxElements)
        return file;
    const ByteSink append = appendingTo(file, kCountSize + elements.size() * kRecordSize);
    Output out{.sink = append};
    putInt16(out, std::int16_t(elements.size() - 1));
    for (const CElement* e : elements)
        putRecord(out, *e);
    out.flush();
    return file;
}

const char* library_format::textFieldName(TextField field) {
    return kTextFieldNames[std::size_t(field)];
}

namespace {

// Reads the records from `in`, which gives `n` bytes from byte `pos` (a pointer valid until
// it is asked again), or nullptr where the file ends sooner; `size` is what the file says it
// holds, for the size of the list's memory and the bytes after the last record. Each record
// is asked for as far as it has been found good, so that the first fault is found having
// read no further than the record it is in.
template <typename Pieces>
LibraryParse parseRecords(const Pieces& pieces, std::uint64_t size, LibraryLeftovers* leftovers) {
    // The piece in hand, from byte `base`: a record inside it costs no call.
    std::span<const std::uint8_t> piece;
    std::size_t base = 0;
    const auto in = [&](std::size_t pos, std::size_t n) -> const std::uint8_t* {
        if (pos < base || pos - base > piece.size() || piece.size() - (pos - base) < n) {
            piece = pieces(pos, n);
            base = pos;
            if (piece.size() < n)
                return nullptr;
        }
        return piece.data() + (pos - base);
    };
    const std::uint8_t* head = in(0, kCountSize);
    if (head == nullptr)
        return failure(0, in(0, 1) == nullptr ? _("file ends before the element count")
                                              : _("file ends inside the element count"));
    const std::int16_t count = getInt16(head);
    if (count < 0)
        return failure(0, fill(_("element count {} is negative"), {std::to_string(count)}));

    const std::size_t arena = arenaBytes(
        std::size_t(std::min(size, std::uint64_t(std::numeric_limits<std::size_t>::max()))), count);
    ElementList list; // a fault returns early, and the list read so far goes with it
    CElement* last = nullptr;
    std::size_t pos = kCountSize;
    for (long i = 0; i <= count; ++i) {
        const std::uint8_t* record = in(pos, kPinsOffset);
        if (record == nullptr)
            return failure(pos, fill(_("file ends inside {} of {}"),
                                     {elementName(i), std::to_string(count + 1)}));
        // Given the last element, insertElement appends without walking the list. Made
        // before its fields are checked, so that each text is looked at once, as it is
        // copied. The memory the file's size asks for may be more than the list needs (bytes
        // after the last record): without it the list grows as it is read.
        CElement* e = last != nullptr ? insertElement(last) : newElementList(arena);
        if (e == nullptr && last == nullptr)
            e = newElementList(0);
        if (e == nullptr)
            return noMemory(pos, fill(_("no memory for {}"), {elementName(i)}));
        if (!list)
            list = ElementList(e);
        last = e;
        // Copies text field `field` at `offset` of the record, noting bytes after its
        // terminator; false when it has none.
        auto readText = [&](auto& text, std::size_t offset, TextField field) {
            const TextRead read = getText(text, record + offset);
            if (read == TextRead::Padded && leftovers != nullptr)
                leftovers->paddedTexts.push_back({std::size_t(i), field});
            return read != TextRead::NoTerminator;
        };
        auto unterminated = [&](std::size_t offset, TextField field) {
            return failure(pos + offset, fill(_("the {} of {} has no terminating 0"),
                                              {_(textFieldName(field)), elementName(i)}));
        };
        if (!readText(e->stringID, kStringIdOffset, TextField::TypeName))
            return unterminated(kStringIdOffset, TextField::TypeName);
        for (std::size_t line = 0; line < 4; ++line) {
            const std::size_t offset = kEInfoOffset + line * kEInfoSize;
            const auto field = TextField(std::size_t(TextField::InfoLine1) + line);
            if (!readText(e->eInfo[line], offset, field))
                return unterminated(offset, field);
        }
        e->eHight = getInt16(record + kEHightOffset);
        const std::int16_t kNum = getInt16(record + kKNumOffset);
        const std::size_t pins = kNum > 0 ? std::size_t(kNum) : 0;
        const std::size_t pinBytes = pins * kPinSize;
        const std::size_t extAt = kPinsOffset + pinBytes;
        if (pins > 0 && in(pos, extAt) == nullptr)
            return failure(pos + kPinsOffset, fill(_("file ends inside the {} pins of {}"),
                                                   {std::to_string(pins), elementName(i)}));
        record = in(pos, extAt + kExtInfoSize);
        if (record == nullptr)
            return failure(pos + extAt, fill(_("file ends inside the additional field of {}"),
                                             {elementName(i)}));
        if (!readText(e->extInfo, extAt, TextField::Additional))
            return unterminated(extAt, TextField::Additional);
        e->kNum = kNum;
        CKontact* k = appendKontacts(e, int(pins));
        if (pins > 0 && k == nullptr)
            return noMemory(pos + kPinsOffset,
                            fill(_("no memory for the pins of {}"), {elementName(i)}));
        for (const std::uint8_t* pin = record + kPinsOffset; k != nullptr;
             k = k->next, pin += kPinSize) {
            // Kept as stored: 1 is an input, 0 an output, and any other value, which the symbol
            // view draws as an output, must come back unchanged when the library is saved.
            k->IsInput = BOOL(getInt16(pin));
            k->kHight = getInt16(pin + 2);
        }
        e->curKont = e->firstKont;
        pos += extAt + kExtInfoSize;
    }
    if (leftovers != nullptr)
        leftovers->trailingBytes = size > pos ? std::size_t(size - pos) : 0;
    return LibraryParse{std::move(list), count, 0, {}};
}

} // namespace

LibraryParse parseLibrary(std::span<const std::uint8_t> bytes, LibraryLeftovers* leftovers) {
    const auto whole = [bytes](std::size_t pos, std::size_t) {
        return pos <= bytes.size() ? bytes.subspan(pos) : std::span<const std::uint8_t>();
    };
    return parseRecords(whole, bytes.size(), leftovers);
}

LibraryParse parseLibraryPieces(const LibraryPieces& pieces, std::uint64_t size,
                                LibraryLeftovers* leftovers) {
    return parseRecords(pieces, size, leftovers);
}
