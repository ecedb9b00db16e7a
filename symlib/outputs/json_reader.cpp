// Reading the JSON form: see readLibraryJson in json_form.h.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "CLIB/format/library_codec.h"
#include "platform/draw/cp866.h"
#include "platform/language/translations.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

using nlohmann::json;

using library_format::kMaxElements;

// The text is read in one pass of the JSON reader's event interface, each value checked and
// stored as it arrives: no tree of the document is built, a list of elements grows as a
// valid library's would, and a value that cannot belong to a library (an array where a
// number goes, element 32769, a sixth level of nesting) stops the reading at once.

// Where a value stands in the form, which says what it must be.
enum class Place : std::uint8_t {
    Root,
    Format,
    Version,
    Elements,
    Element,
    StringID,
    EHight,
    EInfo,
    EInfoLine,
    KNum,
    Pins,
    ExtInfo,
    Pin,
    IsInput,
    KHight,
    Unknown, // the value of a field the form does not have, read past
};

// What a value standing at `place` must be: "expected an array of pins".
std::string expectation(Place place);

struct Field {
    const char* key;
    Place place;
    bool required;
};

constexpr Field kTopFields[] = {{"format", Place::Format, false},
                                {"version", Place::Version, false},
                                {"elements", Place::Elements, true}};
constexpr Field kElementFields[] = {
    {"stringID", Place::StringID, true}, {"eHight", Place::EHight, true},
    {"eInfo", Place::EInfo, true},       {"kNum", Place::KNum, true},
    {"pins", Place::Pins, true},         {"extInfo", Place::ExtInfo, true}};
constexpr Field kPinFields[] = {{"IsInput", Place::IsInput, true}, {"kHight", Place::KHight, true}};

std::span<const Field> fieldsOf(Place object) {
    switch (object) {
    case Place::Root:
        return kTopFields;
    case Place::Element:
        return kElementFields;
    case Place::Pin:
        return kPinFields;
    default:
        return {};
    }
}

// The deepest value of the form is a field of a pin: the top object, the elements, an
// element, its pins, a pin. Nothing is read deeper, not even inside an unknown field.
constexpr std::size_t kMaxDepth = 5;
constexpr std::size_t kInfoLines = 4;
// No token of the form is longer: the longest, a type name of 19 characters each written
// as a \uXXXX escape, takes 116 bytes with its quotes.
constexpr std::size_t kMaxTokenBytes = 256;
// The JSON reader keeps every byte it takes from the start of its last string or number, to
// quote in its messages: white space, brackets and words in between grow that store without
// limit. No library needs more than a few lines of them in a row; a run longer than this
// ends the reading, so that the reader's memory stays this small whatever the text holds.
constexpr std::size_t kMaxGapBytes = 64 * 1024;

// Follows the text as the JSON reader takes it, to stop it before the reader has gathered
// too much: one token (a string, a number, a word) longer than any of the form, a run of
// bytes outside strings and numbers longer than kMaxGapBytes, or a NUL byte outside a string,
// which the reader would take for the end of the text.
// What a byte outside a string is to TokenScan.
enum class ByteKind : std::uint8_t { Word, Break, Quote, Number, Nul };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (unsigned char c : std::string_view("{}[]:, \t\n\r"))
        kinds[c] = ByteKind::Break;
    for (unsigned char c : std::string_view("-0123456789"))
        kinds[c] = ByteKind::Number;
    kinds['"'] = ByteKind::Quote;
    kinds[0] = ByteKind::Nul;
    return kinds;
}();

struct TokenScan {
    enum class Stop { None, TokenTooLong, GapTooLong, Nul };
    std::size_t seen = 0; // bytes taken so far, to tell the offset of the byte that stops it
    std::size_t run = 0, gap = 0;
    bool inString = false, escaped = false;
    Stop stop = Stop::None;
    std::size_t stopOffset = 0; // the byte that stopped the reading

    // Called for every byte the reader takes, so kept small: the counts, and a table.
    void see(char c) {
        const std::size_t at = seen++;
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                run = 0;
                return;
            }
            ++run;
        } else {
            switch (kByteKinds[std::uint8_t(c)]) {
            case ByteKind::Break:
                run = 0;
                ++gap;
                break;
            case ByteKind::Word:
                ++run;
                ++gap;
                break;
            case ByteKind::Number: // a number starts the reader's store afresh, a word not
                ++run;
                gap = 0;
                break;
            case ByteKind::Quote:
                inString = true;
                run = 1;
                gap = 0;
                break;
            case ByteKind::Nul:
                halt(Stop::Nul, at);
                break;
            }
        }
        if (run > kMaxTokenBytes || gap > kMaxGapBytes)
            halt(run > kMaxTokenBytes ? Stop::TokenTooLong : Stop::GapTooLong, at);
    }
    [[gnu::noinline]] void halt(Stop why, std::size_t at) {
        if (stop == Stop::None) {
            stop = why;
            stopOffset = at;
        }
    }
    bool stopped() const { return stop != Stop::None; }
};

// The text being read: held in memory, or a file read a piece at a time, so that a file is
// judged as it comes and costs one piece whatever its size. The reader takes it byte by byte
// from the current piece; messages read back what they quote.
struct TextSource {
    std::string_view memory;          // the whole text, when it is in memory
    const FileReader* file = nullptr; // else the file
    std::vector<char> piece;          // the file's bytes from pieceStart
    std::uint64_t pieceStart = 0;
    const char* at = nullptr;  // the next byte the reader takes
    const char* end = nullptr; // of the piece
    int readError = 0;         // reading the file failed
    bool grew = false;         // the file held more than its size when it was opened
    bool noMemory = false;

    // What a piece of a file holds.
    static constexpr std::size_t kPiece = 1 << 20;

    static TextSource of(std::string_view text) {
        TextSource source;
        source.memory = text;
        source.at = text.data();
        source.end = text.data() + text.size();
        return source;
    }
    static TextSource of(const FileReader& reader) {
        TextSource source;
        source.file = &reader;
        return source;
    }

    // The next piece of the file, when the current one is used up; false at the end.
    bool refill() {
        if (file == nullptr || readError != 0 || grew || noMemory)
            return false;
        pieceStart += std::uint64_t(end - (piece.empty() ? end : piece.data()));
        try {
            piece.resize(kPiece);
        } catch (const std::bad_alloc&) {
            noMemory = true;
            return false;
        }
        // No further than the size the file had when opened: one byte more tells that it grew.
        const std::uint64_t left = file->size > pieceStart ? file->size - pieceStart : 0;
        const std::size_t wanted = std::size_t(std::min<std::uint64_t>(left, kPiece - 1) + 1);
        const std::int64_t got = readFileAt(
            *file, pieceStart, std::span(reinterpret_cast<std::uint8_t*>(piece.data()), wanted));
        if (got < 0) {
            readError = errno;
            return false;
        }
        std::size_t count = std::size_t(got);
        if (pieceStart + count > file->size) {
            grew = true;
            --count;
        }
        piece.resize(count);
        at = piece.data();
        end = piece.data() + count;
        return count > 0;
    }
    bool exhausted() { return at == end && !refill(); }

    // Up to `n` bytes of the text from `offset`, for a message.
    std::string bytes(std::size_t offset, std::size_t n) const {
        if (file == nullptr)
            return offset < memory.size() ? std::string(memory.substr(offset, n)) : std::string();
        std::string text(n, '\0');
        const std::int64_t got =
            readFileAt(*file, offset, std::span(reinterpret_cast<std::uint8_t*>(text.data()), n));
        text.resize(got > 0 ? std::size_t(got) : 0);
        return text;
    }
};

// The text as the JSON reader's input: it ends where TokenScan has stopped it, or where the
// source does (the end iterator only says so).
struct ScannedText {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TextSource* source;
    TokenScan* scan;

    const char& operator*() const { return *source->at; }
    ScannedText& operator++() {
        scan->see(*source->at++);
        return *this;
    }
    ScannedText operator++(int) {
        ScannedText before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ScannedText&) const { return scan->stopped() || source->exhausted(); }
};

// A scalar value as the reader hands it over.
struct Scalar {
    enum class Kind { Null, Boolean, Integer, Huge, Float, String } kind;
    std::int64_t integer = 0;   // Integer; Boolean as 0 or 1
    std::string_view text = {}; // String: the text; Float and Huge: the number as written
};

std::string quotedShort(std::string_view utf8) {
    std::size_t pos = 0, chars = 0;
    while (pos < utf8.size() && chars < kQuotedChars) {
        cp866::decodeUtf8(utf8, pos);
        ++chars;
    }
    std::string out =
        json(std::string(utf8.substr(0, pos))).dump(-1, ' ', false, json::error_handler_t::replace);
    return pos < utf8.size() ? out + "..." : out;
}

// The value as a message quotes it: "5", 4.5, true, at most kQuotedChars characters.
std::string shown(const Scalar& v) {
    switch (v.kind) {
    case Scalar::Kind::Null:
        return "null";
    case Scalar::Kind::Boolean:
        return v.integer ? "true" : "false";
    case Scalar::Kind::Integer:
        return std::to_string(v.integer);
    case Scalar::Kind::String:
        return quotedShort(v.text);
    default:
        return shortUtf8(v.text);
    }
}

const char* typeName(const Scalar& v) {
    switch (v.kind) {
    case Scalar::Kind::Null:
        return "null";
    case Scalar::Kind::Boolean:
        return "boolean";
    case Scalar::Kind::String:
        return "string";
    default:
        return "number";
    }
}

// A key as a path shows it: .kNum, or ["odd key"] when it is not a plain name.
std::string keyInPath(std::string_view key) {
    bool plain = !key.empty();
    for (char c : key)
        plain = plain && (std::isalnum(std::uint8_t(c)) || c == '_');
    return plain && key.size() <= kQuotedChars ? "." + std::string(key)
                                               : "[" + quotedShort(key) + "]";
}

// The JSON reader's message without its exception name, and with at most kQuotedChars
// characters of the token it quotes: "[json.exception.out_of_range.406] number overflow
// parsing '1e999'" becomes "number overflow parsing '1e999'".
std::string readerMessage(std::string_view what) {
    if (const std::size_t end = what.find("] "); what.starts_with("[json.") && end != what.npos)
        what.remove_prefix(end + 2);
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    if (open == what.npos || close <= open)
        return shortUtf8(what, 4 * kQuotedChars);
    return std::string(what.substr(0, open + 1)) +
           shortUtf8(what.substr(open + 1, close - open - 1)) + std::string(what.substr(close));
}

// What a run of bytes outside strings and numbers held, as a message names it: "white
// space and brackets", "words and commas".
std::string gapKinds(std::string_view run) {
    static constexpr std::pair<std::string_view, const char*> kKinds[] = {
        {" \t\n\r", N_("white space")},
        {"{}[]", N_("brackets")},
        {",", N_("commas")},
        {":", N_("colons")}};
    std::vector<std::string> kinds;
    for (const auto& [bytes, name] : kKinds)
        if (run.find_first_of(bytes) != run.npos)
            kinds.push_back(_(name));
    if (run.find_first_not_of(" \t\n\r{}[],:") != run.npos)
        kinds.push_back(_("words"));
    std::string named;
    for (std::size_t i = 0; i < kinds.size(); ++i)
        named += (i == 0 ? "" : i + 1 == kinds.size() ? _(" and ") : ", ") + kinds[i];
    return named;
}

// Where byte `offset` of the text is, as a reader of the text counts: lines and columns from
// 1, bytes from 0. A file is read again up to it, in pieces.
TextPlace placeOf(const TextSource& text, std::size_t offset) {
    std::size_t lines = 0, column = offset + 1;
    for (std::size_t from = 0; from < offset;) {
        const std::string piece = text.bytes(from, std::min(offset - from, TextSource::kPiece));
        if (piece.empty())
            break;
        for (std::size_t i = 0; i < piece.size(); ++i)
            if (piece[i] == '\n') {
                ++lines;
                column = offset - (from + i);
            }
        from += piece.size();
    }
    return {lines + 1, column, offset};
}

// "at line 2, column 5 (byte 17)".
std::string atPlace(const TextPlace& place) {
    return language::fill(
        _("at line {}, column {} (byte {})"),
        {std::to_string(place.line), std::to_string(place.column), std::to_string(place.byte)});
}

// The JSON reader's message "parse error at line 1, column 3: ..." as the reader's other
// faults are said, with the place it names and the byte at `offset`: "at line 1, column 3
// (byte 2): ...". False for a message that names no place.
bool readerPlace(const std::string& message, std::size_t offset, TextPlace& place,
                 std::string& what) {
    constexpr std::string_view kLead = "parse error at line ", kColumn = ", column ";
    const std::size_t comma = message.find(kColumn), colon = message.find(": ");
    if (!message.starts_with(kLead) || comma == message.npos || colon == message.npos ||
        colon < comma)
        return false;
    const char* const text = message.data();
    std::size_t line = 0, column = 0;
    const auto lineRead = std::from_chars(text + kLead.size(), text + comma, line);
    const auto columnRead = std::from_chars(text + comma + kColumn.size(), text + colon, column);
    if (lineRead.ptr != text + comma || columnRead.ptr != text + colon)
        return false;
    place = {line, column, offset};
    what = message.substr(colon + 2);
    return true;
}

struct Faults {
    std::vector<std::string> list;
    TextPlace firstPlace;   // of the first fault, when it is a place in the text
    std::size_t listed = 0; // of the faults that are not fatal
    std::size_t more = 0;
    void add(std::string where, std::string_view what) {
        if (listed == kMaxFaultsListed) {
            ++more;
            return;
        }
        ++listed;
        list.push_back(std::move(where) + ": " + std::string(what));
    }
    // The fault that stops the reading is always listed.
    void addFatal(std::string where, std::string_view what) {
        list.push_back(std::move(where) + ": " + std::string(what));
    }
};

// An open array or object of the text.
struct Frame {
    Place place = Place::Unknown;
    bool array = false;
    std::size_t index = 0; // array: the item being read
    std::string key;       // object: the field being read, when hasKey
    bool hasKey = false;
    Place child = Place::Unknown; // object: where that field's value stands
    unsigned given = 0;           // object: one bit for each field of the form given
};

class FormReader {
  public:
    FormReader(Faults& faults, const TokenScan& scan, const TextSource& text)
        : faults_(faults), scan_(scan), text_(text) {}

    ElementList takeList() { return std::move(list_); }

    // The event interface of the JSON reader; false stops the reading.
    bool null() { return scalar({Scalar::Kind::Null}); }
    bool boolean(bool b) { return scalar({Scalar::Kind::Boolean, b ? 1 : 0}); }
    bool number_integer(json::number_integer_t n) { return scalar({Scalar::Kind::Integer, n}); }
    bool number_unsigned(json::number_unsigned_t n) {
        if (n <= std::uint64_t(INT64_MAX))
            return scalar({Scalar::Kind::Integer, std::int64_t(n)});
        const std::string written = std::to_string(n);
        return scalar({Scalar::Kind::Huge, 0, written});
    }
    bool number_float(json::number_float_t, const json::string_t& written) {
        return scalar({Scalar::Kind::Float, 0, written});
    }
    bool string(json::string_t& s) { return scalar({Scalar::Kind::String, 0, s}); }
    bool binary(json::binary_t&) { return fatal(valuePath(), _("binary data")); }
    bool start_object(std::size_t) { return open(false); }
    bool start_array(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& key);
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        switch (scan_.stop) {
        case TokenScan::Stop::TokenTooLong:
            return tokenTooLong();
        case TokenScan::Stop::GapTooLong:
            return stoppedAt(
                _("over ") + std::to_string(kMaxGapBytes) + _(" bytes of ") +
                gapKinds(text_.bytes(scan_.stopOffset - kMaxGapBytes, kMaxGapBytes + 1)) +
                _(" in a row"));
        case TokenScan::Stop::Nul:
            return stoppedAt(_("a NUL byte, which JSON allows only inside a string, as \\u0000"));
        default: {
            // The reader counts the byte it stopped at from 1.
            const std::string message = readerMessage(e.what());
            TextPlace place;
            std::string what;
            if (readerPlace(message, position > 0 ? position - 1 : 0, place, what))
                return stoppedAt(place, what);
            return fatal(valuePath(), message);
        }
        }
    }
    // After the document has ended: the first byte from where the reading stopped that is
    // not white space, if any, is a fault.
    void checkTail();

    // For faults found outside the events.
    std::string valuePath() const { return path(stack_.size()); }
    bool outOfMemory() const { return outOfMemory_; }

  private:
    Faults& faults_;
    const TokenScan& scan_;
    const TextSource& text_;
    std::vector<Frame> stack_;
    ElementList list_;
    CElement* last_ = nullptr;
    bool outOfMemory_ = false; // an element or pin could not be had
    // The element being read.
    bool kNumRead_ = false, pinsRead_ = false;
    std::size_t pinsGiven_ = 0;
    std::string infoShown_; // its eInfo as read so far, for a message
    // The pin being read.
    std::int16_t isInput_ = 0, kHight_ = 0;
    bool isInputRead_ = false, kHightRead_ = false;

    std::string path(std::size_t frames) const;
    bool fatal(std::string where, std::string_view what) {
        faults_.addFatal(std::move(where), what);
        return false;
    }
    void fault(std::string_view what) { faults_.add(valuePath(), what); }
    // "at line 2, column 5 (byte 17): <what>", of the byte where the reading was stopped.
    bool stoppedAt(const std::string& what) {
        return stoppedAt(placeOf(text_, scan_.stopOffset), what);
    }
    bool stoppedAt(const TextPlace& place, std::string_view what) {
        return stoppedAt(valuePath(), place, what);
    }
    bool stoppedAt(std::string where, const TextPlace& place, std::string_view what) {
        if (faults_.list.empty())
            faults_.firstPlace = place;
        return fatal(std::move(where), atPlace(place) + ": " + std::string(what));
    }
    bool tokenTooLong() {
        return fatal(valuePath(), _("a token longer than ") + std::to_string(kMaxTokenBytes) +
                                      _(" bytes, longer than any value of a library"));
    }

    Place nextPlace() const;
    bool admit(Place place);
    void done();
    bool scalar(const Scalar& v);
    bool open(bool array);
    bool close();
    bool startElement();
    void finishElement(const Frame& element);
    void finishPin(const Frame& pin);
    void missingFields(const Frame& object);

    bool readInt16(const Scalar& v, std::int16_t& out);
    template <std::size_t N> bool readText(const Scalar& v, char (&out)[N]);
};

void FormReader::checkTail() {
    if (!scan_.stopped())
        return;
    const char* const spaces = " \t\n\r";
    for (std::size_t from = scan_.stopOffset;;) {
        const std::string piece = text_.bytes(from, TextSource::kPiece);
        if (piece.empty())
            return;
        const std::size_t first = piece.find_first_not_of(spaces);
        if (first == std::string::npos) {
            from += piece.size();
            continue;
        }
        const std::size_t at = from + first;
        const std::string character = text_.bytes(at, 4);
        std::size_t next = 0;
        cp866::decodeUtf8(character, next);
        const std::string what =
            character[0] == '\0'
                ? std::string(_("a NUL byte"))
                : "'" + shortUtf8(std::string_view(character).substr(0, next)) + "'";
        stoppedAt("$", placeOf(text_, at),
                  what + _(" after the document; only white space may follow it"));
        return;
    }
}

std::string FormReader::path(std::size_t frames) const {
    std::string p = "$";
    for (std::size_t i = 0; i < frames; ++i) {
        const Frame& f = stack_[i];
        if (f.array)
            p += "[" + std::to_string(f.index) + "]";
        else if (f.hasKey)
            p += keyInPath(f.key);
    }
    return p;
}

Place FormReader::nextPlace() const {
    if (stack_.empty())
        return Place::Root;
    const Frame& top = stack_.back();
    if (!top.array)
        return top.child;
    switch (top.place) {
    case Place::Elements:
        return Place::Element;
    case Place::EInfo:
        return Place::EInfoLine;
    case Place::Pins:
        return Place::Pin;
    default:
        return Place::Unknown;
    }
}

// Whether an item of its array may stand where it does: a library holds at most 32768
// elements, an element 32767 pins and 4 info lines.
bool FormReader::admit(Place place) {
    const std::size_t index = stack_.empty() ? 0 : stack_.back().index;
    if (place == Place::Element && index >= kMaxElements)
        return fatal(valuePath(),
                     _("a library holds at most ") + std::to_string(kMaxElements) + _(" elements"));
    if (place == Place::Pin && index >= std::size_t(library_format::kMaxPins))
        return fatal(valuePath(), _("an element holds at most ") +
                                      std::to_string(library_format::kMaxPins) + _(" pins"));
    if (place == Place::EInfoLine && index >= kInfoLines)
        return fatal(path(stack_.size() - 1),
                     expectation(Place::EInfo) + _(", found [") + infoShown_ + ",...]");
    return true;
}

// A value has been read: its array moves on to the next item, its object to the next key.
void FormReader::done() {
    if (stack_.empty())
        return;
    Frame& top = stack_.back();
    if (top.array)
        ++top.index;
    else
        top.hasKey = false;
}

bool FormReader::key(json::string_t& key) {
    Frame& top = stack_.back();
    top.key = key;
    top.hasKey = true;
    top.child = Place::Unknown;
    if (top.place == Place::Unknown)
        return true;
    const std::span<const Field> fields = fieldsOf(top.place);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (key != fields[i].key)
            continue;
        if (top.given & (1u << i)) {
            fault(_("given twice"));
        } else {
            top.given |= 1u << i;
            top.child = fields[i].place;
        }
        return true;
    }
    fault(_("unknown field"));
    return true;
}

bool FormReader::scalar(const Scalar& v) {
    // A number cut where the text was stopped would read as a number of its own.
    if (scan_.stop == TokenScan::Stop::TokenTooLong)
        return tokenTooLong();
    const Place place = nextPlace();
    if (!admit(place))
        return false;
    CElement* e = last_;
    switch (place) {
    case Place::Root:
        fault(expectation(place) + _(", found ") + std::string(typeName(v)));
        break;
    case Place::Format:
        if (v.kind != Scalar::Kind::String || v.text != kFormatName)
            fault(expectation(place) + _(", found ") + shown(v));
        break;
    case Place::Version:
        if (v.kind != Scalar::Kind::Integer || v.integer != kFormatVersion)
            fault(expectation(place) + _(", found ") + shown(v) +
                  _("; this symlib reads version 1"));
        break;
    case Place::Elements:
        fault(expectation(place) + _(", found ") + std::string(typeName(v)));
        break;
    case Place::Element:
        fault(expectation(place) + _(", found ") + shown(v));
        break;
    case Place::StringID:
        readText(v, e->stringID);
        break;
    case Place::EHight:
        readInt16(v, e->eHight);
        break;
    case Place::EInfo:
        fault(expectation(place) + _(", found ") + shown(v));
        break;
    case Place::EInfoLine: {
        // At most four, each quoted short: the message stays short.
        const std::size_t line = stack_.back().index;
        infoShown_ += (line ? "," : "") + shown(v);
        readText(v, e->eInfo[line]);
        break;
    }
    case Place::KNum:
        kNumRead_ = readInt16(v, e->kNum);
        break;
    case Place::Pins:
        fault(expectation(place) + _(", found ") + shown(v));
        break;
    case Place::Pin:
        fault(expectation(place) + _(", found ") + shown(v));
        break;
    case Place::IsInput:
        isInputRead_ = readInt16(v, isInput_);
        break;
    case Place::KHight:
        kHightRead_ = readInt16(v, kHight_);
        break;
    case Place::ExtInfo:
        readText(v, e->extInfo);
        break;
    case Place::Unknown:
        break;
    }
    done();
    return true;
}

std::string expectation(Place place) {
    switch (place) {
    case Place::Root:
        return _("expected an object with \"elements\"");
    case Place::Format:
        return _("expected \"") + std::string(kFormatName) + "\"";
    case Place::Version:
        return _("expected ") + std::to_string(kFormatVersion);
    case Place::Elements:
        return _("expected an array of elements");
    case Place::Element:
        return _("expected an element object");
    case Place::EInfo:
        return _("expected an array of 4 strings");
    case Place::Pins:
        return _("expected an array of pins");
    case Place::Pin:
        return _("expected a pin {\"IsInput\": 1, \"kHight\": 0}");
    case Place::StringID:
    case Place::EInfoLine:
    case Place::ExtInfo:
        return _("expected a string");
    default:
        return _("expected an integer");
    }
}

bool FormReader::open(bool array) {
    const Place place = nextPlace();
    if (!admit(place))
        return false;
    const bool arrayPlace =
        place == Place::Elements || place == Place::EInfo || place == Place::Pins;
    const bool objectPlace = place == Place::Root || place == Place::Element || place == Place::Pin;
    if (place != Place::Unknown && !(array ? arrayPlace : objectPlace)) {
        // Root and elements name the type, as a reader of the form would.
        const bool byType = place == Place::Root || place == Place::Elements;
        const char* found =
            byType ? (array ? _("array") : _("object")) : (array ? _("an array") : _("an object"));
        return fatal(valuePath(), expectation(place) + _(", found ") + found);
    }
    if (stack_.size() == kMaxDepth)
        return fatal(valuePath(), _("nested deeper than the ") + std::to_string(kMaxDepth) +
                                      _(" levels of a library"));
    if (place == Place::Element && !startElement())
        return false;
    if (place == Place::Pin)
        isInputRead_ = kHightRead_ = false;
    if (place == Place::EInfo)
        infoShown_.clear();
    Frame frame;
    frame.place = place;
    frame.array = array;
    stack_.push_back(std::move(frame));
    return true;
}

bool FormReader::startElement() {
    CElement* e = insertElement(last_);
    if (e == nullptr) {
        outOfMemory_ = true;
        return false;
    }
    if (!list_)
        list_.reset(e);
    last_ = e;
    kNumRead_ = pinsRead_ = false;
    pinsGiven_ = 0;
    return true;
}

bool FormReader::close() {
    const Frame closed = std::move(stack_.back());
    stack_.pop_back();
    switch (closed.place) {
    case Place::Root:
        missingFields(closed);
        break;
    case Place::Elements:
        if (closed.index == 0)
            fault(_("empty; a library holds at least one element"));
        break;
    case Place::Element:
        finishElement(closed);
        break;
    case Place::EInfo:
        if (closed.index != kInfoLines)
            fault(expectation(Place::EInfo) + _(", found [") + infoShown_ + "]");
        break;
    case Place::Pins:
        pinsRead_ = true;
        pinsGiven_ = closed.index;
        break;
    case Place::Pin:
        finishPin(closed);
        break;
    default:
        break;
    }
    done();
    return !outOfMemory_;
}

void FormReader::missingFields(const Frame& object) {
    const std::span<const Field> fields = fieldsOf(object.place);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].required && !(object.given & (1u << i)))
            faults_.add(valuePath() + "." + fields[i].key, _("missing"));
}

void FormReader::finishElement(const Frame& element) {
    missingFields(element);
    CElement& e = *last_;
    e.curKont = e.firstKont;
    if (!kNumRead_ || !pinsRead_)
        return;
    const std::size_t wanted = e.kNum > 0 ? std::size_t(e.kNum) : 0;
    if (pinsGiven_ == wanted)
        return;
    const std::string given = std::to_string(pinsGiven_), kNum = std::to_string(e.kNum);
    faults_.add(valuePath() + ".pins",
                e.kNum > 0
                    ? language::fill(_("{} pins, but kNum is {}"), {given, kNum})
                    : language::fill(_("kNum is {}, so the element has no pins, but {} are given"),
                                     {kNum, given}));
}

void FormReader::finishPin(const Frame& pin) {
    missingFields(pin);
    if (!isInputRead_ || !kHightRead_)
        return;
    CKontact* k = appendKontact(last_);
    if (k == nullptr) {
        outOfMemory_ = true;
        return;
    }
    k->IsInput = BOOL(isInput_);
    k->kHight = kHight_;
}

bool FormReader::readInt16(const Scalar& v, std::int16_t& out) {
    if (v.kind != Scalar::Kind::Integer && v.kind != Scalar::Kind::Huge) {
        fault(_("expected an integer, found ") + shown(v));
        return false;
    }
    if (v.kind == Scalar::Kind::Huge || v.integer < -32768 || v.integer > 32767) {
        fault(shown(v) + _(" is outside the 16-bit range -32768..32767"));
        return false;
    }
    out = std::int16_t(v.integer);
    return true;
}

std::string codePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
    return text;
}

// A text for a field of N bytes: code page 866 characters, at most N - 1 of them, no NUL.
template <std::size_t N> bool FormReader::readText(const Scalar& v, char (&out)[N]) {
    if (v.kind != Scalar::Kind::String) {
        fault(_("expected a string, found ") + shown(v));
        return false;
    }
    const std::string_view utf8 = v.text;
    char bytes[N];
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = cp866::decodeUtf8(utf8, pos);
        const int byte = cp866::fromUnicode(c);
        if (c == 0) {
            fault(_("holds a NUL character (\\u0000), which would end the text"));
            return false;
        }
        if (byte < 0) {
            fault(_("character \"") + shortUtf8(utf8.substr(start, pos - start)) + "\" (" +
                  codePoint(c) + _(") is not in code page 866"));
            return false;
        }
        if (length == N - 1) {
            std::size_t characters = length + 1;
            while (pos < utf8.size()) {
                cp866::decodeUtf8(utf8, pos);
                ++characters;
            }
            fault(std::to_string(characters) + _(" characters, the field holds at most ") +
                  std::to_string(N - 1));
            return false;
        }
        bytes[length++] = char(byte);
    }
    setFieldText(out, {bytes, length});
    return true;
}

} // namespace

namespace {

JsonLibrary readFrom(TextSource& text) {
    Faults faults;
    TokenScan scan;
    FormReader reader(faults, scan, text);
    bool noMemory = false;
    const ScannedText begin{&text, &scan}, end{&text, &scan};
    try {
        if (json::sax_parse(begin, end, &reader))
            reader.checkTail();
    } catch (const json::exception& e) {
        faults.addFatal(reader.valuePath(), readerMessage(e.what()));
    } catch (const std::bad_alloc&) {
        noMemory = true;
    }
    JsonLibrary result;
    result.noMemory = noMemory || reader.outOfMemory() || text.noMemory;
    result.readError = text.readError;
    result.grew = text.grew;
    // The faults of a text cut short by the system are none of the text's.
    if (result.readError != 0 || result.grew)
        return result;
    result.faults = std::move(faults.list);
    result.firstPlace = faults.firstPlace;
    if (faults.more > 0)
        result.faults.push_back(_("... and ") + std::to_string(faults.more) + _(" more"));
    if (result.faults.empty() && !result.noMemory)
        result.list = reader.takeList();
    return result;
}

} // namespace

JsonLibrary readLibraryJson(std::string_view text) {
    TextSource source = TextSource::of(text);
    return readFrom(source);
}

JsonLibrary readLibraryJson(const FileReader& file) {
    TextSource source = TextSource::of(file);
    return readFrom(source);
}

} // namespace symlib
