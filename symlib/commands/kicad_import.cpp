/*
 * Turns the text of a .kicad_sym library into ForeignSymbol records in one forward pass. A Sexpr
 * cursor hands out tokens, and each nested reader takes over just after a list's head word and
 * consumes that list through its ')', which keeps the cursor in step. The readers share the cursor
 * and its single fault: once it is set, the reading calls return false without moving, so control
 * unwinds to the top loop, and readKicadLibrary copies the fault and its line into the result.
 * Values, descriptions and drawn texts also go through kicadReading, and the guard sequences the
 * exports insert are taken out again.
 */
#include "symlib/commands/kicad_import.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "CLIB/format/library_codec.h"
#include "platform/language/translations.h"
#include "symlib/outputs/kicad_export.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

using language::fill;

namespace {

constexpr std::string_view kLibraryHead = "kicad_symbol_lib";
// The first line of the libraries of KiCad 5 and before (.lib).
constexpr std::string_view kLegacyHead = "EESchema-LIBRARY";
// Also the scale of a pin's angle, which is read with the same number parser and so comes out in
// millionths of a degree.
constexpr Length kNanometresPerMm = 1'000'000;
constexpr Length kUnit = 2'540'000; // 2.54 mm
// More symbols than twice the largest library are refused, so that a file of millions of
// empty symbols cannot fill the memory.
constexpr std::size_t kMaxSymbols = 2 * library_format::kMaxElements;
// The reference prefix the exports write by default, which the library need not keep.
constexpr std::string_view kDefaultReference = "U";
// The description a part carries, which native exports make of the info lines.
constexpr std::string_view kDescription = "ki_description";

bool isMarkup(char c) {
    return c == '~' || c == '^' || c == '_' || c == '$';
}

// What the exports write for a "${", which KiCad would look up as a variable: "$^{}{", drawn
// as "${" (see kicadField).
constexpr std::string_view kVariableStart = "${", kVariableWritten = "$^{}{";

// Of a longer text only this much is read: KiCad's reading recurses into nested braces,
// and no field of an element holds more than 19 characters of it.
constexpr std::size_t kMostRead = 1024;

// The result is a view into the caller's text; a text of 1024 bytes or less comes back whole.
std::string_view readable(std::string_view text) {
    return text.substr(0, kMostRead);
}

// A Value or name read as the netlist reads it, twice, the exports' "$^{}{" a "${" again.
std::string twiceRead(std::string_view written) {
    // The cut to kMostRead comes before the first reading, since it is there to bound how deep
    // that reading recurses.
    std::string text = kicadReading(kicadReading(readable(written)));
    // The search resumes after the "${" just restored, so replaced text is not scanned again:
    // "A$^{}{B}" becomes "A${B}" and the search goes on at "B".
    for (std::size_t at = text.find(kVariableWritten); at != std::string::npos;
         at = text.find(kVariableWritten, at + kVariableStart.size()))
        text.replace(at, kVariableWritten.size(), kVariableStart);
    return text;
}

// The S-expression text, read token by token.
class Sexpr {
  public:
    explicit Sexpr(std::string_view text) : text_(text) {}

    enum class Token { Open, Close, Word, End };
    // Consumes blanks but not the token, so afterwards line_ is the line of the token seen. A
    // quoted string counts as a Word, as does whatever else is neither a parenthesis nor the end.
    Token peek() {
        skipBlanks();
        if (pos_ >= text_.size())
            return Token::End;
        return text_[pos_] == '(' ? Token::Open : text_[pos_] == ')' ? Token::Close : Token::Word;
    }
    std::size_t line() const { return line_; }
    bool failed() const { return !fault_.empty(); }
    const std::string& fault() const { return fault_; }
    std::size_t faultLine() const { return faultLine_; }

    // Keeps the first fault only, since later ones would merely follow from it. It returns false
    // in every case, so that a reader can record a fault and give up in one return statement.
    bool fail(const std::string& what) {
        if (fault_.empty()) {
            fault_ = what;
            faultLine_ = line_;
        }
        return false;
    }
    // `within` arrives untranslated, marked with N_ at the call, and is translated only when a
    // message is made of it. The same holds for the `within` and `what` of the methods below.
    bool open(const char* within) {
        if (failed())
            return false;
        const Token t = peek();
        if (t == Token::Open) {
            ++pos_;
            return true;
        }
        return fail(t == Token::End
                        ? fill(_("{} never closed"), {_(within)})
                        : fill(_("expected '(' in {}, found {}"), {_(within), found()}));
    }
    // The ')' that ends the list being read; no words may stand before it.
    bool close(const char* within) {
        if (failed())
            return false;
        const Token t = peek();
        if (t == Token::Close) {
            ++pos_;
            return true;
        }
        return fail(t == Token::End ? fill(_("{} never closed"), {_(within)})
                                    : fill(_("unexpected {} in {}"), {found(), _(within)}));
    }
    // A word or a quoted string, its escapes read.
    bool word(std::string& out, const char* what) {
        if (failed())
            return false;
        if (peek() != Token::Word)
            return fail(fill(_("expected {}, found {}"), {_(what), found()}));
        out.clear();
        // An unquoted word has at least one character here, because peek has ruled out blanks,
        // parentheses and the end. It stops at a quote too, so ab"c" is read as two words.
        if (text_[pos_] != '"') {
            const std::size_t start = pos_;
            while (pos_ < text_.size() && !endsWord(text_[pos_]))
                ++pos_;
            out.assign(text_.substr(start, pos_ - start));
            return true;
        }
        const std::size_t startLine = line_;
        for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
            char c = text_[pos_];
            if (c == '\n')
                ++line_;
            // A backslash that is the very last character is taken as itself; the loop then runs
            // off the end and the string is reported as unclosed.
            if (c == '\\' && pos_ + 1 < text_.size()) {
                c = text_[++pos_];
                c = c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
                // Counts a real line break after a backslash. The escape \n also makes c a line
                // break, but the text then holds the letter 'n' and no line has passed.
                if (c == '\n' && text_[pos_] == '\n')
                    ++line_;
            }
            out += c;
        }
        if (pos_ == text_.size()) {
            // The fault is to name the line where the string opens; by now line_ has run on to the
            // end of the file.
            line_ = startLine;
            return fail(_("a string never closed"));
        }
        ++pos_;
        return true;
    }
    // A number in millimetres, in nanometres: at most nine digits before the point, and
    // decimals past the sixth ignored.
    bool length(Length& out, const char* what) {
        std::string w;
        if (!word(w, what))
            return false;
        // The sign is kept apart from the digits, because "-0.5" has a whole part of 0, which
        // could not carry it.
        const bool signed_ = !w.empty() && (w[0] == '-' || w[0] == '+');
        const bool negative = signed_ && w[0] == '-';
        std::size_t i = signed_ ? 1 : 0;
        Length whole = 0, fraction = 0, scale = kNanometresPerMm;
        // Digits past the ninth are still counted and stepped over but no longer added, so `whole`
        // stays below 10^9 and a long number is refused as too large, not as malformed.
        std::size_t digits = 0, wholeDigits = 0;
        for (; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, ++digits, ++wholeDigits)
            whole = wholeDigits < 9 ? whole * 10 + (w[i] - '0') : whole;
        // For "2.54" the scale drops to 100,000 and then 10,000, giving 500,000 + 40,000, and with
        // the whole part 2,540,000 nm. After six decimals the scale is 1 and further digits add
        // nothing.
        if (i < w.size() && w[i] == '.')
            for (++i; i < w.size() && w[i] >= '0' && w[i] <= '9'; ++i, ++digits)
                if (scale > 1)
                    fraction += (w[i] - '0') * (scale /= 10);
        // Refuses "", "-" and "." for having no digit, and "1e3" or "2.5mm" for what is left after
        // the number.
        if (digits == 0 || i != w.size())
            return fail(fill(_("expected {}, a number, found '{}'"), {_(what), shortUtf8(w)}));
        if (wholeDigits > 9)
            return fail(fill(_("{} {} is beyond any drawing"), {_(what), shortUtf8(w)}));
        out = (whole * kNanometresPerMm + fraction) * (negative ? -1 : 1);
        return true;
    }
    // Skips what is left of the list being read, through its ')', at any depth.
    bool skipRest(const char* within) {
        if (failed())
            return false;
        // Starts at 1 for the list whose '(' was taken before the call. A counter in place of
        // recursion means that deep nesting costs no stack.
        std::size_t depth = 1;
        const std::size_t startLine = line_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '\n') {
                ++line_;
            } else if (c == '"') {
                // Strings are stepped over whole, so that a parenthesis inside one does not change
                // the depth. A backslash takes the next character with it, so \" does not end the
                // string.
                while (pos_ < text_.size() && text_[pos_] != '"') {
                    line_ += text_[pos_] == '\n';
                    pos_ += text_[pos_] == '\\' && pos_ + 1 < text_.size() ? 2 : 1;
                }
                if (pos_ >= text_.size()) {
                    line_ = startLine;
                    return fail(fill(_("a string in {} never closed"), {_(within)}));
                }
                ++pos_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
        line_ = startLine;
        return fail(fill(_("{} never closed"), {_(within)}));
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0, line_ = 1;
    std::string fault_;
    std::size_t faultLine_ = 0;

    static bool endsWord(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '"';
    }
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            line_ += text_[pos_++] == '\n';
    }
    // What stands at the reading place, as a message quotes it.
    std::string found() {
        if (pos_ == text_.size())
            return _("the end of the file");
        if (text_[pos_] == '(' || text_[pos_] == ')')
            return std::string("'") + text_[pos_] + "'";
        std::size_t end = pos_ + 1;
        while (end < text_.size() && !endsWord(text_[end]))
            ++end;
        return "'" + shortUtf8(text_.substr(pos_, end - pos_)) + "'";
    }
};

// Reads "(at X Y [ANGLE])" and friends: the head was read; the numbers, then the rest.
bool readPoint(Sexpr& s, Length& x, Length& y, const char* within) {
    return s.length(x, N_("an X position")) && s.length(y, N_("a Y position")) &&
           s.skipRest(within);
}

// The unit and body style a unit's name ends in: "74HC00_2_1" is unit 2, style 1.
bool firstUnitAndStyle(std::string_view name) {
    // Each call cuts the number it reads off `name`, so the style, which stands last, has to be
    // read before the unit. "74HC00_2_1" gives style 1, leaves "74HC00_2", then gives unit 2.
    auto trailingNumber = [&](int& out) {
        const std::size_t bar = name.rfind('_');
        if (bar == std::string_view::npos)
            return false;
        const std::string_view digits = name.substr(bar + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), out);
        name = name.substr(0, bar);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    int unit = 0, style = 0;
    if (!trailingNumber(style) || !trailingNumber(unit))
        return true; // not a name KiCad writes: taken as the first
    // 0 is let through with 1, because KiCad uses it for what all units or all styles have in
    // common.
    return unit <= 1 && style <= 1;
}

bool readRectangle(Sexpr& s, ForeignSymbol& symbol) {
    Length x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool start = false, end = false;
    std::string head;
    while (s.peek() == Sexpr::Token::Open) {
        if (!s.open(N_("a rectangle")) || !s.word(head, N_("a name")))
            return false;
        if (head == "start")
            start = readPoint(s, x1, y1, N_("a rectangle's start"));
        else if (head == "end")
            end = readPoint(s, x2, y2, N_("a rectangle's end"));
        else
            s.skipRest(N_("a rectangle"));
        if (s.failed())
            return false;
    }
    if (!s.close(N_("a rectangle")))
        return false;
    // Without this check a missing corner would pass as the point 0, 0.
    if (!start || !end)
        return s.fail(_("a rectangle without its start or end"));
    // The two corners may be given in any order; a start of (2, 5) and an end of (-1, 3) make the
    // box -1, 3, 2, 5.
    symbol.boxes.push_back(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    return true;
}

bool readText(Sexpr& s, ForeignSymbol& symbol) {
    ForeignSymbol::Text text{};
    std::string head;
    if (!s.word(text.utf8, N_("the text")))
        return false;
    while (s.peek() == Sexpr::Token::Open) {
        if (!s.open(N_("a text")) || !s.word(head, N_("a name")))
            return false;
        if (head == "at" ? !readPoint(s, text.x, text.y, N_("a text's place"))
                         : !s.skipRest(N_("a text")))
            return false;
    }
    if (!s.close(N_("a text")))
        return false;
    // Read once, unlike a Value. The "^{}" guards are taken out only after kicadReading has seen
    // them.
    text.utf8 = kicadLiteralRead(kicadReading(readable(text.utf8)));
    symbol.texts.push_back(std::move(text));
    return true;
}

bool readPin(Sexpr& s, ForeignSymbol& symbol) {
    // Tested before the pin is read, so a symbol with exactly kMaxPins pins is accepted and the
    // next one ends the reading.
    if (symbol.pins.size() == std::size_t(library_format::kMaxPins))
        return s.fail(fill(_("symbol \"{}\": more than {} pins, more than an element holds"),
                           {shortUtf8(symbol.name), std::to_string(library_format::kMaxPins)}));
    ForeignSymbol::Pin pin{};
    std::string type, shape, head;
    if (!s.word(type, N_("a pin's electrical type")) || !s.word(shape, N_("a pin's shape")))
        return false;
    pin.power = type == "power_in" || type == "power_out";
    // Runs until the ')' and not merely while lists follow, since bare words may stand between
    // them. Results of word and skipRest are ignored inside; the failed() test here and the close
    // below catch their faults.
    while (s.peek() != Sexpr::Token::Close && !s.failed()) {
        if (s.peek() == Sexpr::Token::Word) { // "hide" in KiCad 6
            s.word(head, N_("a word"));
            continue;
        }
        if (!s.open(N_("a pin")) || !s.word(head, N_("a name")))
            return false;
        if (head == "at") {
            Length angle = 0;
            if (!s.length(pin.x, N_("an X position")) || !s.length(pin.y, N_("a Y position")))
                return false;
            if (s.peek() == Sexpr::Token::Word && !s.length(angle, N_("an angle")))
                return false;
            // Brings the angle into 0 up to 360 degrees, so -180 and 540 both become 180. An angle
            // left out stays 0.
            angle %= 360 * kNanometresPerMm;
            angle += angle < 0 ? 360 * kNanometresPerMm : 0;
            // 1 for 0 degrees, -1 for 180 degrees, and 0 for any other angle, upright pins
            // included.
            pin.direction = angle == 0 ? 1 : angle == 180 * kNanometresPerMm ? -1 : 0;
            s.skipRest(N_("a pin's place"));
        } else if (head == "name" || head == "number") {
            // Name and number are stored as the file has them, with only the string escapes read
            // and no markup.
            s.word(head == "name" ? pin.name : pin.number, N_("a text"));
            s.skipRest(N_("a pin"));
        } else {
            s.skipRest(N_("a pin"));
        }
    }
    if (!s.close(N_("a pin")))
        return false;
    symbol.pins.push_back(std::move(pin));
    return true;
}

// One item of a symbol's drawing, its head read.
bool readDrawn(Sexpr& s, const std::string& head, ForeignSymbol& symbol) {
    if (head == "rectangle")
        return readRectangle(s, symbol);
    if (head == "text")
        return readText(s, symbol);
    if (head == "pin")
        return readPin(s, symbol);
    // These shapes have no counterpart in ForeignSymbol, so the loss is noted. Any other unknown
    // head is skipped without a note.
    if (head == "polyline" || head == "circle" || head == "arc" || head == "bezier" ||
        head == "text_box" || head == "image")
        symbol.drop(Dropped::OtherGraphics);
    return s.skipRest(N_("a symbol"));
}

bool readUnit(Sexpr& s, ForeignSymbol& symbol) {
    std::string name, head;
    if (!s.word(name, N_("a unit's name")))
        return false;
    const bool first = firstUnitAndStyle(name);
    while (s.peek() == Sexpr::Token::Open) {
        if (!s.open(N_("a unit")) || !s.word(head, N_("a name")))
            return false;
        // Lists of a later unit or style are still stepped over one at a time, so that the check
        // below can see whether anything but a name was lost.
        if (first ? !readDrawn(s, head, symbol) : !s.skipRest(N_("a unit")))
            return false;
        if (!first && head != "unit_name")
            symbol.drop(Dropped::Units);
    }
    return s.close(N_("a unit"));
}

bool readSymbol(Sexpr& s, KicadLibrary& library,
                std::unordered_map<std::string, std::size_t>& byName) {
    ForeignSymbol symbol;
    symbol.line = s.line();
    symbol.unit = kUnit;
    std::string head, key, value, parent;
    bool hasValue = false;
    if (!s.word(symbol.name, N_("a symbol's name")))
        return false;
    // The index this symbol will get, as it is added only at the end; units inside it are not
    // added to the library and cannot shift it.
    std::size_t drawnBy = library.symbols.size();
    while (s.peek() == Sexpr::Token::Open) {
        if (!s.open(N_("a symbol")) || !s.word(head, N_("a name")))
            return false;
        if (head == "extends") {
            if (!s.word(parent, N_("the name of the symbol it extends")) ||
                !s.skipRest(N_("a symbol")))
                return false;
            // The symbol being read is not in the map yet, so it cannot extend itself, and a
            // parent's index is always the lower one. That rules out cycles.
            const auto found = byName.find(parent);
            if (found == byName.end())
                return s.fail(fill(_("symbol \"{}\" extends \"{}\", which no symbol before it is"),
                                   {shortUtf8(symbol.name), shortUtf8(parent)}));
            // Points at the direct parent only: if C extends B and B extends A, C's entry is B's
            // index and B's entry is A's.
            drawnBy = found->second;
        } else if (head == "property") {
            if (!s.word(key, N_("a property's name")) || !s.word(value, N_("a property's value")) ||
                !s.skipRest(N_("a property")))
                return false;
            if (key == "Value") {
                hasValue = true;
                symbol.typeName = twiceRead(value);
            } else if (key == kDescription && !value.empty()) {
                // The description is kept and also noted as a dropped field, with descriptionField
                // holding the name it was noted under.
                symbol.description = twiceRead(value);
                symbol.descriptionField = key;
                symbol.dropField(key);
            } else if (!value.empty() && !(key == "Reference" && value == kDefaultReference)) {
                symbol.dropField(key);
            }
        } else if (head == "symbol") {
            if (!readUnit(s, symbol))
                return false;
        } else if (!readDrawn(s, head, symbol)) {
            return false;
        }
    }
    if (!s.close(N_("a symbol")))
        return false;
    // A missing Value and one that reads as empty are treated alike.
    if (!hasValue || symbol.typeName.empty()) {
        // The export writes a name of "~" as a text, its Value empty.
        symbol.nameFromText = true;
        symbol.nameText = "~";
        symbol.typeNameIsStandIn = true;
    }
    // Must come before the move below, which empties the name, and before the push, while size()
    // is still this symbol's index. Of two symbols with one name the first stays in the map, so
    // later extensions refer to it, though both are kept.
    byName.try_emplace(symbol.name, library.symbols.size());
    // Pushed together with the symbol, so that drawnBy and symbols stay the same length and share
    // their indices.
    library.drawnBy.push_back(drawnBy);
    library.symbols.push_back(std::move(symbol));
    return true;
}

} // namespace

std::string kicadNameRead(std::string_view name) {
    return twiceRead(name);
}

std::string kicadLiteralRead(std::string_view text) {
    constexpr std::string_view kEmptyMarkup = "^{}";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The guard goes only where a '{' follows it: "~^{}{b}" becomes "~{b}", while "~^{}b" is
        // left alone. The sign itself is already in `out`, and the skip of three leaves the loop
        // at the '{'.
        if (isMarkup(text[i]) && text.substr(i + 1, kEmptyMarkup.size()) == kEmptyMarkup &&
            i + 1 + kEmptyMarkup.size() < text.size() && text[i + 1 + kEmptyMarkup.size()] == '{')
            i += kEmptyMarkup.size();
    }
    return out;
}

KicadLibrary readKicadLibrary(std::string_view text) {
    KicadLibrary library;
    Sexpr s(text);
    std::string head;
    std::unordered_map<std::string, std::size_t> byName;
    // Whatever goes wrong in the head gives one of the two messages below, not the cursor's own
    // fault, because a file of another kind is likelier than a damaged library.
    if (s.peek() != Sexpr::Token::Open || !s.open(N_("the library")) ||
        s.peek() != Sexpr::Token::Word || !s.word(head, N_("a name")) || head != kLibraryHead) {
        library.fault =
            text.starts_with(kLegacyHead)
                ? _("a library of KiCad 5 or before; KiCad 6 converts it to a .kicad_sym when it "
                    "opens it")
                : _("not a KiCad symbol library: it does not start with (kicad_symbol_lib");
        library.faultLine = 1;
        return library;
    }
    while (s.peek() == Sexpr::Token::Open) {
        if (!s.open(N_("the library")) || !s.word(head, N_("a name")))
            break;
        // Other lists at the top level, such as the version, are skipped unread.
        if (head != "symbol") {
            s.skipRest(N_("the library"));
        } else if (library.symbols.size() == kMaxSymbols) {
            s.fail(fill(_("more than {} symbols"), {std::to_string(kMaxSymbols)}));
        } else {
            // The result can be ignored, because a false from readSymbol goes with a fault in the
            // cursor, which is tested right below.
            readSymbol(s, library, byName);
        }
        if (s.failed())
            break;
    }
    // After a fault, close returns false at once, so the first fault stands. Blanks after the last
    // ')' are allowed, since peek skips them.
    if (s.close(N_("the library")) && s.peek() != Sexpr::Token::End)
        s.fail(_("text after the end of the library"));
    // Symbols completed before the fault stay in the library, so a caller has to look at `fault`,
    // not at whether `symbols` is empty.
    if (s.failed()) {
        library.fault = s.fault();
        library.faultLine = s.faultLine();
    }
    return library;
}

} // namespace symlib
