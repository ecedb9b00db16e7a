#include "symlib/kicad_export.h"

#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "screen/symbol_layout.h"
#include "symlib/text_display.h"
#include "symlib/text_pieces.h"

namespace symlib {

namespace {

constexpr const char* kVersion = "20211014";
constexpr const char* kGenerator = "symlib";
constexpr const char* kEmptyPinName = "~";
constexpr std::string_view kEmptyMarkup = "^{}";
constexpr std::string_view kBraceEscape = "{brace}";
// A field of exactly this is the tools' old mark for an empty one.
constexpr std::string_view kEmptyFieldMark = "~";
// The names the tools read as an escape between braces.
constexpr std::array<std::string_view, 14> kEscapeNames = {
    "dblquote", "quote", "lt",    "gt",     "backslash", "slash",  "bar",
    "comma",    "colon", "space", "dollar", "tab",       "return", "brace"};
// Each pin's drawing, about 250 bytes: a large element is handed over in pieces too.
constexpr int kPinsPerPiece = 256;

// Lengths are whole micrometres, exact for everything written: a unit is 2540, a pixel of
// the view's default step 254.
using Micrometres = long long;
constexpr int kViewStep = kDefaultStep;
constexpr Micrometres kUnit = 2540;
constexpr Micrometres kPixel = kUnit / kViewStep;
constexpr Micrometres kFontSize = 1270;
constexpr Micrometres kStrokeWidth = 254;

// Millimetres with as few decimals as the value needs: "-2.54", "0", "0.508".
void appendMm(std::string& out, Micrometres value) {
    if (value < 0) {
        out += '-';
        value = -value;
    }
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, value / 1000).ptr;
    if (int fraction = int(value % 1000); fraction != 0) {
        *end++ = '.';
        for (int digit = 100; fraction != 0; digit /= 10) {
            *end++ = char('0' + fraction / digit);
            fraction %= digit;
        }
    }
    out.append(text, end);
}

void appendQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Positions of the view's pixels at its default step: millimetres from the centre column
// and row, Y up.
Micrometres mmX(int x) {
    return Micrometres(x - kViewCentreX) * kPixel;
}
Micrometres mmY(int y) {
    return Micrometres(kViewCentreY - y) * kPixel;
}

void appendAt(std::string& out, Micrometres x, Micrometres y, int angle) {
    out += "(at ";
    appendMm(out, x);
    out += ' ';
    appendMm(out, y);
    out += ' ';
    out += angle == 0 ? "0" : "180";
    out += ')';
}

void appendEffects(std::string& out, std::string_view extra = {}) {
    out += "(effects (font (size ";
    appendMm(out, kFontSize);
    out += ' ';
    appendMm(out, kFontSize);
    out += "))";
    out += extra;
    out += ')';
}

void appendRectangle(std::string& out, const SymbolField& f) {
    out += "      (rectangle (start ";
    appendMm(out, mmX(f.area.l));
    out += ' ';
    appendMm(out, mmY(f.area.t));
    out += ") (end ";
    appendMm(out, mmX(f.area.r));
    out += ' ';
    appendMm(out, mmY(f.area.b));
    out += ")\n        (stroke (width ";
    appendMm(out, kStrokeWidth);
    out += ") (type default) (color 0 0 0 0))\n        (fill (type background))\n      )\n";
}

void appendText(std::string& out, std::string_view utf8, Micrometres x, Micrometres y,
                std::string_view justify) {
    out += "      (text ";
    appendQuoted(out, kicadLiteralText(utf8));
    out += ' ';
    appendAt(out, x, y, 0);
    out += "\n        ";
    appendEffects(out, justify);
    out += "\n      )\n";
}

void appendText(std::string& out, const SymbolText& t) {
    appendText(out, displayUtf8(t.bytes), mmX(t.x), mmY(t.y), " (justify left top)");
}

void appendProperty(std::string& out, std::string_view key, std::string_view value, int id,
                    Micrometres x, Micrometres y, std::string_view extra) {
    out += "    (property ";
    appendQuoted(out, key);
    out += ' ';
    appendQuoted(out, value);
    out += " (id ";
    out += char('0' + id);
    out += ") ";
    appendAt(out, x, y, 0);
    out += "\n      ";
    appendEffects(out, extra);
    out += "\n    )\n";
}

void appendPin(std::string& out, const PinStroke& p, int number) {
    // A pin's position is its free end; the angle points from there into the body.
    out += p.input ? "      (pin input line " : "      (pin output line ";
    appendAt(out, mmX(p.input ? p.x1 : p.x2), mmY(p.y), p.input ? 0 : 180);
    out += " (length ";
    appendMm(out, kUnit);
    out += ")\n        (name ";
    appendQuoted(out, kEmptyPinName);
    out += ' ';
    appendEffects(out);
    out += ")\n        (number \"";
    char text[12];
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
    out += "\" ";
    appendEffects(out);
    out += ")\n      )\n";
}

void appendSymbol(TextPieces& pieces, const CElement& e, const std::string& name,
                  const ExportFields& fields) {
    std::string& out = pieces.text();
    const SymbolLayout s = symbolLayout(e, kViewStep);
    const Micrometres left = mmX(s.hasExtField ? s.extField.area.l : s.body.area.l);
    const Micrometres valueY = mmY(s.body.area.b) - kFontSize;
    const std::string value = displayUtf8(fieldText(e.stringID));
    // A Value of "~" would be read as empty: it is left empty (which a netlist writes as
    // "~" again) and the drawing shows the name as a text in its place.
    const bool valueAsText = value == kEmptyFieldMark;

    out += "  (symbol ";
    appendQuoted(out, name);
    out += " (pin_names hide) (in_bom yes) (on_board yes)\n";
    appendProperty(out, "Reference", fields.reference, 0, left, mmY(s.body.area.t) + kFontSize,
                   " (justify left)");
    appendProperty(out, "Value", valueAsText ? std::string() : kicadField(value), 1, left, valueY,
                   " (justify left)");
    appendProperty(out, "Footprint", fields.footprint, 2, 0, 0, " hide");
    appendProperty(out, "Datasheet", "", 3, 0, 0, " hide");

    out += "    (symbol ";
    appendQuoted(out, name + "_0_1");
    out += '\n';
    if (s.hasExtField) {
        appendRectangle(out, s.extField);
        appendText(out, s.extText);
    }
    appendRectangle(out, s.body);
    for (const SymbolText& t : s.info)
        appendText(out, t);
    if (valueAsText)
        appendText(out, value, left, valueY, " (justify left)");
    out += "    )\n";

    out += "    (symbol ";
    appendQuoted(out, name + "_1_1");
    out += '\n';
    int number = 0;
    for (const PinStroke& p : s.pins) {
        appendPin(out, p, ++number);
        if (number % kPinsPerPiece == 0 && !pieces.flushFull())
            return;
    }
    out += "    )\n  )\n";
}

constexpr bool forbiddenInName(unsigned char byte) {
    return !printableByte(byte) || byte == ':' || byte == '\\' || byte == '<' || byte == '>' ||
           byte == '"' || byte == '/';
}

bool startsMarkup(char c) {
    return c == '~' || c == '^' || c == '_' || c == '$';
}

// Where the group opened by the '{' at `open` closes, braces nested inside counted; npos
// when it never does.
std::size_t groupEnd(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        depth += text[i] == '{' ? 1 : text[i] == '}' ? -1 : 0;
        if (depth == 0)
            return i;
    }
    return std::string_view::npos;
}

bool isEscapeName(std::string_view name) {
    for (std::string_view escape : kEscapeNames)
        if (name == escape)
            return true;
    return false;
}

// `text` written so that one reading of the tools' escapes gives it back. The reader keeps
// a group after a markup sign, and one naming no escape, as "{" + its reading + "}"; it
// turns "{brace}" into '{'; an escape's name, or a '{' left unclosed, would be read.
std::string escapedOnce(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            out += text[i];
            continue;
        }
        const bool afterMarkup = !out.empty() && startsMarkup(out.back());
        const std::size_t end = groupEnd(text, i);
        if (end == std::string_view::npos && afterMarkup) {
            // Read as an unclosed group whatever is written: kept as it stands.
            out += '{';
            out += escapedOnce(text.substr(i + 1));
            break;
        }
        if (end != std::string_view::npos &&
            (afterMarkup || !isEscapeName(text.substr(i + 1, end - i - 1)))) {
            out += '{';
            out += escapedOnce(text.substr(i + 1, end - i - 1));
            out += '}';
            i = end;
            continue;
        }
        out += kBraceEscape;
    }
    return out;
}

} // namespace

std::string kicadLiteralText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        out += utf8[i];
        if (startsMarkup(utf8[i]) && i + 1 < utf8.size() && utf8[i + 1] == '{')
            out += kEmptyMarkup;
    }
    return out;
}

std::string kicadField(std::string_view utf8) {
    return escapedOnce(escapedOnce(utf8));
}

std::vector<std::string> kicadSymbolNames(const std::vector<CElement*>& elements) {
    std::vector<std::string> names;
    names.reserve(elements.size());
    std::unordered_set<std::string> taken;
    taken.reserve(elements.size());
    // For each base name, the suffix to try next: every suffix below it is taken, so a run
    // of equal names costs one step each.
    std::unordered_map<std::string, int> nextSuffix;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::string bytes(fieldText(elements[i]->stringID));
        for (char& c : bytes)
            if (forbiddenInName(static_cast<unsigned char>(c)))
                c = '_';
        std::string base = bytes.empty() ? "element_" + std::to_string(i + 1) : displayUtf8(bytes);
        if (taken.insert(base).second) {
            names.push_back(std::move(base));
            continue;
        }
        int& suffix = nextSuffix.try_emplace(base, 2).first->second;
        std::string name = base + "_" + std::to_string(suffix);
        while (!taken.insert(name).second)
            name = base + "_" + std::to_string(++suffix);
        ++suffix;
        names.push_back(std::move(name));
    }
    return names;
}

std::string writeKicadLibrary(std::span<CElement* const> elements,
                              std::span<const std::string> names, const ExportFields& fields,
                              const ByteSink& sink, Progress* progress, std::size_t done) {
    TextPieces pieces(sink);
    std::string& out = pieces.text();
    out += "(kicad_symbol_lib (version ";
    out += kVersion;
    out += ") (generator ";
    out += kGenerator;
    out += ")\n";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        appendSymbol(pieces, *elements[i], names[i], fields);
        if (!pieces.flushFull())
            return "not written";
        if (progress)
            advanceProgress(*progress, done + i + 1);
    }
    out += ")\n";
    return pieces.finish() ? std::string() : "not written";
}

std::string kicadLibrary(const std::vector<CElement*>& elements, const ExportFields& fields) {
    std::string text;
    writeKicadLibrary(elements, kicadSymbolNames(elements), fields, appendingTo(text));
    return text;
}

} // namespace symlib
