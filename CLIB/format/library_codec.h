#pragma once
// The symbol library file format, to and from memory. The file is the count (index of the
// last element, i.e. elements - 1) followed by one record per element in list order; every
// integer is 16-bit signed, least significant byte first, whatever the host's byte order.
//
// Element record (44 + 4p bytes, p = kNum when positive, else 0):
//     0  stringID[20]   20  eHight   22  eInfo[4][4]   38  kNum
//     40 p pins, each IsInput (1 input, 0 output) then kHight
//     40 + 4p  extInfo[4]
// Texts are code page 866 in fixed-width fields, each holding its terminating 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "CLIB/records/element.h"
#include "platform/files/byte_sink.h"

namespace library_format {
inline constexpr std::size_t kCountSize = 2;
inline constexpr std::size_t kStringIdOffset = 0;
inline constexpr std::size_t kEHightOffset = 20;
inline constexpr std::size_t kEInfoOffset = 22;
inline constexpr std::size_t kEInfoSize = 4;
inline constexpr std::size_t kKNumOffset = 38;
inline constexpr std::size_t kPinsOffset = 40;
inline constexpr std::size_t kPinSize = 4;
inline constexpr std::size_t kExtInfoSize = 4;
// A record without pins.
inline constexpr std::size_t kRecordSize = kPinsOffset + kExtInfoSize;
// The count is a 16-bit index, so a file holds at most 32768 elements; kNum is a 16-bit
// number, so an element has at most 32767 pins.
inline constexpr int kMaxCount = std::numeric_limits<std::int16_t>::max();
// The most elements a library holds: its count is that number less one.
inline constexpr std::size_t kMaxElements = std::size_t(kMaxCount) + 1;
inline constexpr int kMaxPins = std::numeric_limits<std::int16_t>::max();
// The largest file the format can describe: the most elements, each with the most pins
// (some 4 GiB). Whatever the editor or symlib writes is no larger, so this is the only
// bound a reader needs; bytes past the last record are ignored anyway. Counted in 64 bits:
// it is past what a 32-bit size_t holds (the page's WebAssembly has one).
inline constexpr std::uint64_t kMaxFileBytes =
    kCountSize + std::uint64_t(kMaxCount + 1) * (kRecordSize + std::uint64_t(kMaxPins) * kPinSize);
static_assert((kMaxFileBytes - kCountSize) / (kMaxCount + 1) ==
                  kRecordSize + std::uint64_t(kMaxPins) * kPinSize,
              "the largest library's size is counted without wrapping");
} // namespace library_format

// The file for the list starting at `first`: count + 1 elements at most, fewer when the list
// ends sooner, and the count written is always that of the records that follow. A record
// always holds the pins its kNum announces (kNum is lowered to the pins the list has when
// it has fewer) and the bytes after a text's terminator are zeros, so equal libraries give
// equal files and every file written loads back. Empty when there is nothing to write (no
// list, or a count below 0).
std::vector<std::uint8_t> encodeLibrary(int count, const CElement* first);
// The file of these elements in this order, from any lists: the records as encodeLibrary
// writes them. Empty for none, or for more than a file holds.
std::vector<std::uint8_t> encodeElements(std::span<const CElement* const> elements);
// The same bytes handed to `sink` in pieces as they are made, in the memory of one piece,
// of a list that holds at least count + 1 elements (as the editor's does): one found shorter
// is refused with EINVAL, its count already written. False when the sink refused a piece
// (its errno says why).
bool encodeLibrary(int count, const CElement* first, const ByteSink& sink);

// The outcome of parseLibrary. On success `list` holds the new list and `fault` is empty;
// on failure `list` is empty, nothing stays allocated, and `faultOffset` and `fault` name
// the first damage found.
struct LibraryParse {
    ElementList list;
    std::int16_t count;      // index of the last element read
    std::size_t faultOffset; // byte of the file where the damage begins
    std::string fault;       // a plain sentence, e.g. "file ends inside the pins of element 3"
    bool noMemory = false;   // the file may be whole: there was no memory for its records
    bool ok() const { return list != nullptr; } // a failure leaves no list
};

namespace library_format {
// The text fields of a record, in file order, as messages name them.
enum class TextField : std::uint8_t {
    TypeName,
    InfoLine1,
    InfoLine2,
    InfoLine3,
    InfoLine4,
    Additional
};
inline constexpr std::size_t kTextFields = 6;
// "type name", "info line 1" .. "info line 4", "additional field".
const char* textFieldName(TextField field);
} // namespace library_format

// What a file holds that the list does not keep, so that the library written back from it
// is not the same bytes: text fields with bytes other than 0 after their terminator, and
// bytes after the last record.
struct LibraryLeftovers {
    struct PaddedText {
        std::size_t element; // from 0
        library_format::TextField field;
    };
    std::vector<PaddedText> paddedTexts; // in file order
    std::size_t trailingBytes = 0;
};

// Reads a whole library file held in memory, in one pass. The file is not trusted: a file
// that ends early, a negative count, a pin list that runs past the end or a text without
// its terminating 0 is a failure. Bytes after the last record are ignored. A pin's IsInput
// is kept as stored (1 an input, 0 an output; the symbol view draws other values as outputs).
// `leftovers`, when given, receives what the list leaves out, found in the same pass.
LibraryParse parseLibrary(std::span<const std::uint8_t> bytes,
                          LibraryLeftovers* leftovers = nullptr);
// The same, of a file read in pieces as the records are found good: `pieces(pos, n)` gives
// the bytes from byte pos, at least n of them and as many more as it has (valid until it is
// called again), fewer only where the file ends or cannot be read. Positions only grow, a
// record's at a time. `size` is the file's size as the system says it, which sizes the
// list's memory and counts the bytes after the last record.
using LibraryPieces = std::function<std::span<const std::uint8_t>(std::size_t pos, std::size_t n)>;
LibraryParse parseLibraryPieces(const LibraryPieces& pieces, std::uint64_t size,
                                LibraryLeftovers* leftovers = nullptr);
