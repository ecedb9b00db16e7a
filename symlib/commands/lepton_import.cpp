/*
 * Turns the text of a Lepton-EDA symbol into a ForeignSymbol, line by line, stopping at the first
 * fault. Each object line is checked against a table of how many numbers its letter takes, then
 * becomes a box, a text or a pin, or is only noted as dropped. Lines across and down are held back
 * until the whole text is read, because what they stand for depends on the rest of the drawing.
 * The type name is settled last as well, from the device and value attributes. Steps that find a
 * fault record it with its line and return false, and their callers give up at once, leaving the
 * symbol half filled.
 */
#include "symlib/commands/lepton_import.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "platform/language/translations.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

using language::fill;

namespace {

constexpr Length kUnit = 100;     // mils
constexpr Length kFieldUnits = 3; // the width of the export's body and additional field
// Coordinates farther out than this are no drawing's.
constexpr Length kMaxCoordinate = 1'000'000'000;
// What the export writes where the library has nothing to say.
constexpr std::string_view kDefaultRefdes = "U?";
constexpr std::string_view kNoFootprint = "unknown";
constexpr std::string_view kStandInName = "element_";

// The numbers after an object's letter, for each object of the format's version 2.
struct ObjectShape {
    char letter;
    // Has to cover the highest index readObject uses for the letter: a path's n[12] needs 13
    // numbers. parseNumbers refuses any other count, so the cases there index without a check of
    // their own.
    std::size_t numbers;
};
constexpr ObjectShape kObjects[] = {{'B', 16}, {'L', 10}, {'V', 15}, {'A', 11}, {'T', 9}, {'P', 7},
                                    {'H', 13}, {'G', 7},  {'N', 5},  {'U', 6},  {'C', 6}};

// Whether Lepton takes a text for an attribute, name=value: its first '=' has something
// other than a blank before it, and a blank does not follow it.
bool isAttribute(std::string_view text) {
    // Only the first '=' counts: "a =b=c" is plain text although its second '=' would qualify.
    // "a=" and "a=b" are attributes, "=b" and "a= b" are not.
    const std::size_t equals = text.find('=');
    return equals != std::string_view::npos && equals > 0 && text[equals - 1] != ' ' &&
           (equals + 1 == text.size() || text[equals + 1] != ' ');
}

// Drops each backslash and keeps the character after it, except that "\_" gives nothing. The pair
// is consumed together, so in "\\_" the underscore survives and the result is "\_". A lone
// backslash at the end stays.
std::string backslashesRead(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[++i] == '_')
                continue;
        }
        out += text[i];
    }
    return out;
}

// Hands out views into the text it was given, which therefore has to outlive both this object and
// the lines taken from it.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next line without its line break; false at the end of the text.
    bool next(std::string_view& line) {
        // A line break at the very end opens no further line: "a\n" gives "a" and then false.
        // After a last line without a break pos_ is one past the size, hence >= and not ==.
        if (pos_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos)
            end = text_.size();
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos_ = end + 1;
        ++number_;
        return true;
    }
    // The number, from 1, of the line handed out last; 0 before the first.
    std::size_t number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0, number_ = 0;
};

// Reads one symbol: made for one text and one LeptonFile, both of which it only refers to, and
// good for a single call of read().
class Reader {
  public:
    Reader(std::string_view text, LeptonFile& file) : lines_(text), file_(file) {}

    void read();

  private:
    Lines lines_;
    LeptonFile& file_;
    ForeignSymbol& symbol() { return file_.symbol; }
    // The numbers of the line last given to parseNumbers, cleared at each call; the texts inside
    // attribute lists overwrite them too.
    std::vector<Length> numbers_;
    // Raw values of the last device= and value= texts met; read() chooses between them once the
    // text is at its end.
    std::string device_, value_;
    // Lines across and down, as boxes of no height or no width.
    std::vector<ForeignSymbol::Box> across_, down_;
    void boxesOfLines();

    // Keeps the first fault only, and returns false so that a caller can leave with "return
    // fail(...)". The line is the last one read, so a text that ends too early is faulted at its
    // last line.
    bool fail(const std::string& what) {
        if (file_.fault.empty()) {
            file_.fault = what;
            file_.faultLine = lines_.number();
        }
        return false;
    }
    bool parseNumbers(std::string_view line, std::size_t count);
    bool readText(std::string& first, std::size_t lines, bool& more);
    bool readObject(std::string_view line);
    bool readAttributes(ForeignSymbol::Pin* pin);
    void attribute(std::string_view text);
    bool skipUntil(std::string_view end, const char* what);
};

// Fills numbers_ from the line after its first character, and succeeds only when exactly `count`
// numbers separated by blanks are there. A token has to be consumed whole: "1.5", "+5" or one with
// a tab in it is refused.
bool Reader::parseNumbers(std::string_view line, std::size_t count) {
    numbers_.clear();
    std::size_t pos = 1;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos == line.size())
            break;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        Length n = 0;
        const auto [stop, error] = std::from_chars(line.data() + pos, line.data() + end, n);
        if (error != std::errc() || stop != line.data() + end)
            return fail(fill(_("expected whole numbers after '{}', found '{}'"),
                             {line.substr(0, 1), shortUtf8(line.substr(pos, end - pos))}));
        // The bound keeps later arithmetic small: a box's far corner is at most 2,000,000,000, and
        // an area compared in boxesOfLines at most 4,000,000,000,000,000,000, which a signed
        // number of 64 bits holds. Raising it means checking those products again.
        if (n > kMaxCoordinate || n < -kMaxCoordinate)
            return fail(fill(_("{} is beyond any drawing"), {std::to_string(n)}));
        numbers_.push_back(n);
        pos = end;
    }
    if (numbers_.size() != count)
        return fail(
            fill(_("'{}' takes {} numbers, found {}"),
                 {line.substr(0, 1), std::to_string(count), std::to_string(numbers_.size())}));
    return true;
}

// The lines of a text object: the first kept, `more` set when there are others.
bool Reader::readText(std::string& first, std::size_t lines, bool& more) {
    if (lines == 0)
        return fail(_("a text of no lines"));
    std::string_view line;
    // The count alone decides where a text ends. Its lines are consumed whatever they look like,
    // so a "}" or "B ..." inside a text is not taken for structure.
    for (std::size_t i = 0; i < lines; ++i) {
        if (!lines_.next(line))
            return fail(
                fill(_("the file ends inside a text of {} lines"), {std::to_string(lines)}));
        if (i == 0)
            first.assign(line);
    }
    more = lines > 1;
    return true;
}

// The text has to have passed isAttribute, so an '=' is there to split at. Values the export
// writes as defaults, such as refdes=U? or numslots=0, are passed over in silence; other refdes,
// footprint and slot values and unknown names are noted as dropped.
void Reader::attribute(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string name(text.substr(0, equals));
    const std::string_view value = text.substr(equals + 1);
    if (name == "device") {
        device_ = value; // as it stands: netlists copy it
    } else if (name == "value") {
        value_ = value; // native exports repeat the type name here
    } else if (name == "refdes") {
        if (value != kDefaultRefdes)
            symbol().dropField("refdes");
    } else if (name == "footprint") {
        if (value != kNoFootprint)
            symbol().dropField("footprint");
    } else if (name == "numslots" || name == "slotdef") {
        if (value != "0")
            symbol().drop(Dropped::Units);
    } else {
        symbol().dropField(shortUtf8(name));
    }
}

// Passes over lines without parsing them until one equals `end` exactly; there is no nesting, the
// first such line closes. `what` comes in marked by N_ and is translated here.
bool Reader::skipUntil(std::string_view end, const char* what) {
    std::string_view line;
    while (lines_.next(line))
        if (line == end)
            return true;
    return fail(fill(_("the file ends inside {}"), {_(what)}));
}

// The attributes in braces after an object: a pin's number, label and type; others'
// are dropped.
bool Reader::readAttributes(ForeignSymbol::Pin* pin) {
    // `pin` is null when the object before the list is not a pin. Its texts are still parsed in
    // full, so that the reading stays in step and a fault among them is found.
    std::string_view line;
    while (lines_.next(line)) {
        if (line == "}")
            return true;
        if (line.empty() || line[0] != 'T')
            return fail(_("expected an attribute's text ('T') or '}' in an attribute list"));
        if (!parseNumbers(line, 9))
            return false;
        std::string text;
        bool more = false;
        if (!readText(text, std::size_t(numbers_[8]), more))
            return false;
        if (pin == nullptr || !isAttribute(text)) {
            symbol().drop(Dropped::Fields);
            continue;
        }
        const std::size_t equals = text.find('=');
        const std::string_view name = std::string_view(text).substr(0, equals);
        const std::string value = backslashesRead(std::string_view(text).substr(equals + 1));
        // Other pin attributes, pinseq for one, are passed over without a note. Of the pin types
        // only "pwr" makes a difference here, and boxesOfLines relies on it to know a power flag.
        if (name == "pinnumber")
            pin->number = value;
        else if (name == "pinlabel")
            pin->name = value;
        else if (name == "pintype")
            pin->power = value == "pwr";
    }
    return fail("the file ends inside an attribute list");
}

// The line must not be empty, since its first character is read at once; read() skips empty lines
// before calling.
bool Reader::readObject(std::string_view line) {
    const char letter = line[0];
    const ObjectShape* shape = nullptr;
    // The letter has to stand alone or before a blank, so "Lx 1 2" is not taken for a line.
    for (const ObjectShape& s : kObjects)
        if (s.letter == letter && (line.size() == 1 || line[1] == ' '))
            shape = &s;
    if (shape == nullptr)
        return fail(fill(_("not an object of a symbol file: '{}'"), {shortUtf8(line)}));
    if (!parseNumbers(line, shape->numbers))
        return false;
    const std::vector<Length> n = numbers_;
    ForeignSymbol& s = symbol();
    switch (letter) {
    case 'B':
        if (n[2] < 0 || n[3] < 0)
            return fail(_("a box of negative size"));
        // The object gives a corner, a width and a height, the Box its left, bottom, right and
        // top: 300 200 400 600 becomes {300, 200, 700, 800}. A height of 0 is let through, as the
        // additional field may be such a box.
        s.boxes.push_back({n[0], n[1], n[0] + n[2], n[1] + n[3]});
        break;
    // The ends are put in order, since a line may be drawn either way: from (300, 0) to (0, 0) it
    // is kept as {0, 0, 300, 0}. A line of no length counts as one across.
    case 'L':
        // Lines across and down: fields of no height as the export draws them, and the four
        // sides of a body drawn line by line.
        if (n[1] == n[3])
            across_.push_back({std::min(n[0], n[2]), n[1], std::max(n[0], n[2]), n[1]});
        else if (n[0] == n[2])
            down_.push_back({n[0], std::min(n[1], n[3]), n[0], std::max(n[1], n[3])});
        else
            s.drop(Dropped::OtherGraphics);
        break;
    case 'T': {
        std::string text;
        bool more = false;
        if (!readText(text, std::size_t(n[8]), more))
            return false;
        // Asked before visibility is looked at, so invisible attributes count, and of the text as
        // it stands, before its backslashes are read.
        if (isAttribute(text)) {
            attribute(text);
        } else if (n[4] == 0) {
            s.drop(Dropped::Texts); // invisible
        } else {
            if (more)
                s.drop(Dropped::TextsCut);
            s.texts.push_back({n[0], n[1], leptonTextRead(text)});
        }
        break;
    }
    case 'P': {
        if (s.pins.size() == std::size_t(library_format::kMaxPins))
            return fail(fill(_("more than {} pins, more than an element holds"),
                             {std::to_string(library_format::kMaxPins)}));
        // The seventh number tells which end connects, 0 for the first. The direction runs from
        // that end to the other: ends (0, 300) and (100, 300) give x = 0 and direction 1 with a 0
        // there, x = 100 and direction -1 with a 1. A pin that is not level gets 0.
        const bool firstEnd = n[6] == 0;
        const Length x = firstEnd ? n[0] : n[2], y = firstEnd ? n[1] : n[3];
        const Length otherX = firstEnd ? n[2] : n[0], otherY = firstEnd ? n[3] : n[1];
        const int direction = otherY != y ? 0 : otherX > x ? 1 : otherX < x ? -1 : 0;
        s.pins.push_back({x, y, direction, false, {}, {}});
        break;
    }
    case 'H':
        s.drop(Dropped::OtherGraphics);
        // The path's own lines have to be consumed here, or read() would take them for objects.
        for (Length i = 0; i < n[12]; ++i) {
            std::string_view path;
            if (!lines_.next(path))
                return fail(_("the file ends inside a path"));
        }
        break;
    case 'G': {
        s.drop(Dropped::OtherGraphics);
        std::string_view file;
        if (!lines_.next(file))
            return fail(_("the file ends inside a picture"));
        // A picture embedded in the file has its data after the name, closed by a line of a single
        // dot.
        if (n[6] == 1 && !skipUntil(".", N_("an embedded picture")))
            return false;
        break;
    }
    default:
        s.drop(Dropped::OtherGraphics);
        break;
    }
    return true;
}

// With no box, the largest rectangle that four of the lines draw is one (some of gEDA's
// symbols draw their bodies so), looked for where a symbol has few lines.
void Reader::boxesOfLines() {
    // Runs after the last object, as it weighs all lines, boxes, pin types and drops together. It
    // tries pairs of lines down as left and right sides and looks for lines across that close
    // them; the limit of 64 keeps that to 64 * 64 * 64 steps.
    ForeignSymbol& s = symbol();
    constexpr std::size_t kMostSides = 64;
    std::size_t best[4] = {};
    ForeignSymbol::Box body{};
    bool found = false;
    if (s.boxes.empty() && down_.size() <= kMostSides && across_.size() <= kMostSides)
        for (std::size_t l = 0; l < down_.size(); ++l)
            for (std::size_t r = 0; r < down_.size(); ++r) {
                const ForeignSymbol::Box &left = down_[l], &right = down_[r];
                // Asking for left strictly before right takes each pair once and no line with
                // itself; both sides must span the same height.
                if (left.l >= right.l || left.b != right.b || left.t != right.t)
                    continue;
                const ForeignSymbol::Box box{left.l, left.b, right.l, left.t};
                // The size of across_ stands for "not found". In the loop below, a line at neither
                // height assigns i to itself, which changes nothing.
                std::size_t top = across_.size(), bottom = across_.size();
                for (std::size_t i = 0; i < across_.size(); ++i)
                    if (across_[i].l == box.l && across_[i].r == box.r)
                        (across_[i].b == box.t ? top : across_[i].b == box.b ? bottom : i) = i;
                if (top == across_.size() || bottom == across_.size() ||
                    (found &&
                     (box.r - box.l) * (box.t - box.b) <= (body.r - body.l) * (body.t - body.b)))
                    continue;
                body = box;
                found = true;
                // Left, right, top and bottom, as indexes into down_ and across_; meaningful only
                // when `found` is set. The loops at the end use them to leave the body's own sides
                // out of the drops.
                best[0] = l, best[1] = r, best[2] = top, best[3] = bottom;
            }
    if (found)
        s.boxes.push_back(body);
    // Lines across stand for fields only as the export draws them: three units long, in a
    // drawing of nothing else (a gate of lines and arcs has no body of no height), and not
    // the bar of a power flag, whose pins are power pins.
    const bool powerFlag =
        !s.pins.empty() &&
        std::all_of(s.pins.begin(), s.pins.end(), [](const auto& pin) { return pin.power; });
    // Has to be worked out before the loops below, whose drops set the very flag it tests. A line
    // qualifies when it is 3 * 100 = 300 mils long.
    const bool fields =
        !found && !powerFlag && down_.empty() && !s.dropped[std::size_t(Dropped::OtherGraphics)] &&
        std::all_of(across_.begin(), across_.end(),
                    [](const auto& line) { return line.r - line.l == kFieldUnits * kUnit; });
    for (std::size_t i = 0; i < across_.size(); ++i)
        if (fields)
            s.boxes.push_back(across_[i]);
        else if (!found || (i != best[2] && i != best[3]))
            s.drop(Dropped::OtherGraphics);
    for (std::size_t i = 0; i < down_.size(); ++i)
        if (!found || (i != best[0] && i != best[1]))
            s.drop(Dropped::OtherGraphics);
}

void Reader::read() {
    std::string_view line;
    if (!lines_.next(line) || !line.starts_with("v ")) {
        fail(_("not a Lepton-EDA symbol: it does not start with a version line (v ...)"));
        file_.faultLine = 1;
        return;
    }
    if (!parseNumbers(line, 2))
        return;
    if (numbers_[1] != 1 && numbers_[1] != 2) {
        fail(fill(_("file format {}; this symlib reads formats 1 and 2"),
                  {std::to_string(numbers_[1])}));
        return;
    }
    // Points into the vector of pins, which may move when it grows, so it is set anew after every
    // object. A list in braces adds no pins, so the pointer holds while one is read.
    ForeignSymbol::Pin* lastPin = nullptr;
    bool afterObject = false;
    while (lines_.next(line)) {
        if (line.empty())
            continue;
        if (line == "{") {
            if (!afterObject) {
                fail(_("an attribute list belonging to no object"));
                return;
            }
            if (!readAttributes(lastPin))
                return;
            // One list to an object: a second "{" straight after the first is a fault. An embedded
            // component in brackets leaves the flag alone, so a list may still follow it.
            afterObject = false;
            continue;
        }
        if (line == "[") {
            symbol().drop(Dropped::OtherGraphics);
            if (!skipUntil("]", N_("an embedded component")))
                return;
            continue;
        }
        const std::size_t pinsBefore = symbol().pins.size();
        if (!readObject(line))
            return;
        lastPin = symbol().pins.size() > pinsBefore ? &symbol().pins.back() : nullptr;
        afterObject = true;
    }
    boxesOfLines();
    ForeignSymbol& s = symbol();
    // device= wins; value= serves when there is none, and is noted as dropped only when it says
    // something else.
    if (device_.empty())
        device_ = value_;
    else if (!value_.empty() && value_ != device_)
        s.dropField("value");
    s.typeName = device_;
    s.nameFromText = true;
    s.typeNameIsStandIn =
        device_.empty() ||
        (device_.starts_with(kStandInName) && device_.size() > kStandInName.size() &&
         device_.find_first_not_of("0123456789", kStandInName.size()) == std::string::npos);
}

} // namespace

// The blank goes only when it is the single one after the first '=' and the result would read as
// an attribute: "a= b" becomes "a=b" and "a= " becomes "a=", while "a=  b" keeps both blanks.
std::string leptonTextRead(std::string_view line) {
    std::string out = backslashesRead(line);
    const std::size_t equals = out.find('=');
    if (equals != std::string::npos && equals > 0 && out[equals - 1] != ' ' &&
        equals + 1 < out.size() && out[equals + 1] == ' ' &&
        (equals + 2 == out.size() || out[equals + 2] != ' '))
        out.erase(equals + 1, 1);
    return out;
}

// The caller has to look at `fault` before using the symbol: after a fault it holds only what came
// before, without a type name.
LeptonFile readLeptonSymbol(std::string_view text, std::string name) {
    LeptonFile file;
    file.symbol.name = std::move(name);
    file.symbol.line = 1;
    file.symbol.unit = kUnit;
    Reader(text, file).read();
    return file;
}

} // namespace symlib
