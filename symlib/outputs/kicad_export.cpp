#include "symlib/outputs/kicad_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "platform/language/translations.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/text_display.h"
#include "symlib/outputs/text_pieces.h"

namespace symlib {

namespace {

constexpr const char* kVersion = "20211014";
constexpr const char* kGenerator = "symlib";
constexpr const char* kEmptyPinName = "~";
constexpr std::string_view kEmptyMarkup = "^{}";
constexpr std::string_view kBraceEscape = "{brace}";
// A field of exactly this is the tools' old mark for an empty one.
constexpr std::string_view kEmptyFieldMark = "~";
// The names KiCad 6 reads as an escape between braces, and the characters they stand for.
constexpr std::array<std::string_view, 13> kEscapeNames = {
    "dblquote", "quote", "lt",     "gt",  "backslash", "slash", "bar",
    "colon",    "space", "dollar", "tab", "return",    "brace"};
constexpr std::array<char, 13> kEscapeCharacters = {'"', '\'', '<', '>',  '\\', '/', '|',
                                                    ':', ' ',  '$', '\t', '\n', '{'};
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

// Positions of the view's pixels at its default step: millimetres from the origin's
// column (the view's centre column, or the body's centre for a native symbol) and from
// the centre row, Y up; and the pins' length.
struct Placement {
    int originX = kViewCentreX;
    Micrometres pinLength = kUnit;
    Micrometres x(int px) const { return Micrometres(px - originX) * kPixel; }
};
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

void appendRectangle(std::string& out, const SymbolField& f, const Placement& at) {
    out += "      (rectangle (start ";
    appendMm(out, at.x(f.area.l));
    out += ' ';
    appendMm(out, mmY(f.area.t));
    out += ") (end ";
    appendMm(out, at.x(f.area.r));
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

void appendText(std::string& out, const SymbolText& t, const Placement& at) {
    appendText(out, displayUtf8(t.bytes), at.x(t.x), mmY(t.y), " (justify left top)");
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

void appendPin(std::string& out, const PinStroke& p, int number, const Placement& at) {
    // A pin's position is its free end; the angle points from there into the body.
    out += p.input ? "      (pin input line " : "      (pin output line ";
    const Micrometres inner = at.x(p.input ? p.x2 : p.x1);
    appendAt(out, p.input ? inner - at.pinLength : inner + at.pinLength, mmY(p.y),
             p.input ? 0 : 180);
    out += " (length ";
    appendMm(out, at.pinLength);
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
    Placement at;
    at.pinLength = fields.pinLength * kUnit;
    if (fields.native)
        at.originX = (s.body.area.l + s.body.area.r) / 2;
    const Micrometres left = at.x(s.hasExtField ? s.extField.area.l : s.body.area.l);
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
    if (const std::string description = infoDescription(e); fields.native && !description.empty())
        appendProperty(out, "ki_description", kicadField(description), 4, 0, 0, " hide");

    out += "    (symbol ";
    appendQuoted(out, name + "_0_1");
    out += '\n';
    if (s.hasExtField) {
        appendRectangle(out, s.extField, at);
        appendText(out, s.extText, at);
    }
    appendRectangle(out, s.body, at);
    for (const SymbolText& t : s.info)
        appendText(out, t, at);
    if (valueAsText)
        appendText(out, value, left, valueY, " (justify left)");
    out += "    )\n";

    out += "    (symbol ";
    appendQuoted(out, name + "_1_1");
    out += '\n';
    int number = 0;
    for (const PinStroke& p : s.pins) {
        appendPin(out, p, ++number, at);
        if (number % kPinsPerPiece == 0 && !pieces.flushFull())
            return;
    }
    out += "    )\n  )\n";
}

// What a library identifier may not hold, with the escape KiCad reads as it.
constexpr std::array<std::pair<char, std::string_view>, 6> kNameEscapes = {{{':', "{colon}"},
                                                                            {'\\', "{backslash}"},
                                                                            {'<', "{lt}"},
                                                                            {'>', "{gt}"},
                                                                            {'"', "{dblquote}"},
                                                                            {'/', "{slash}"}}};

std::string_view nameEscape(char c) {
    for (const auto& [character, escape] : kNameEscapes)
        if (c == character)
            return escape;
    return {};
}

bool startsMarkup(char c) {
    return c == '~' || c == '^' || c == '_' || c == '$';
}

// The signs after which KiCad's reading keeps a '{' and all up to the first '}' as it stands.
bool startsKeptGroup(char c) {
    return c == '$' || c == '^' || c == '_';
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

// The end of the kept group that starts at `sign`: its first '}', or the text's end.
std::size_t keptGroupEnd(std::string_view text, std::size_t sign) {
    return std::min(text.find('}', sign), text.size() - 1);
}

const char* escapedCharacter(std::string_view name) {
    for (std::size_t i = 0; i < kEscapeNames.size(); ++i)
        if (name == kEscapeNames[i])
            return &kEscapeCharacters[i];
    return nullptr;
}

// `text` written so that one KiCad reading gives it back (kicadReading of the result is
// `text`), changed as little as that allows: a text read as it stands is kept; otherwise a
// group is kept where its reading is itself, a kept group after a markup sign is copied, and
// each other '{' becomes "{brace}". With `asName`, a character a name may not hold becomes
// its escape, or '_' inside a kept group or right after its sign.
std::string escapedOnce(std::string_view text, bool asName = false) {
    auto holdsNoForbidden = [&](std::string_view part) {
        return !asName || std::none_of(part.begin(), part.end(),
                                       [](char c) { return !nameEscape(c).empty(); });
    };
    if (holdsNoForbidden(text) && kicadReading(text) == text)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + kBraceEscape.size());
    auto appendKept = [&](std::string_view part) {
        for (char c : part)
            out += asName && !nameEscape(c).empty() ? '_' : c;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (startsKeptGroup(c) && i + 1 < text.size() && text[i + 1] == '{') {
            const std::size_t end = keptGroupEnd(text, i);
            appendKept(text.substr(i, end - i + 1));
            i = end;
        } else if (c == '{') {
            const std::size_t end = groupEnd(text, i);
            const std::string_view inside = end == std::string_view::npos
                                                ? std::string_view()
                                                : text.substr(i + 1, end - i - 1);
            if (!inside.empty() && !escapedCharacter(inside) && holdsNoForbidden(inside) &&
                kicadReading(inside) == inside) {
                out.append(text.substr(i, end - i + 1));
                i = end;
            } else if (i + 1 == text.size()) {
                out += '{'; // a '{' ending the text is read as one
            } else {
                out += kBraceEscape;
            }
        } else if (const std::string_view escape = asName ? nameEscape(c) : std::string_view();
                   !escape.empty()) {
            // Its escape would be read as a kept group after a markup sign.
            if (!out.empty() && startsKeptGroup(out.back()))
                out += '_';
            else
                out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// `utf8` with an empty superscript "^{}" between each character `isSign` takes and a '{'
// after it, which KiCad draws as nothing.
std::string partedFromBraces(std::string_view utf8, bool (*isSign)(char)) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        out += utf8[i];
        if (isSign(utf8[i]) && i + 1 < utf8.size() && utf8[i + 1] == '{')
            out += kEmptyMarkup;
    }
    return out;
}

// The text the netlist is to carry: `utf8` with each "${" made "$^{}{", which is no
// variable.
std::string withoutVariables(std::string_view utf8) {
    return partedFromBraces(utf8, [](char c) { return c == '$'; });
}

std::string kicadName(std::string_view utf8) {
    return escapedOnce(escapedOnce(withoutVariables(utf8)), true);
}

} // namespace

std::string infoDescription(const CElement& e) {
    std::string description;
    for (const auto& line : e.eInfo)
        if (const std::string_view text = fieldText(line);
            text.find_first_not_of(' ') != std::string_view::npos) {
            if (!description.empty())
                description += ' ';
            description += displayUtf8(text);
        }
    return description;
}

std::string kicadReading(std::string_view text) {
    if (text.size() <= 2)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (startsKeptGroup(c) && i + 1 < text.size() && text[i + 1] == '{') {
            const std::size_t end = keptGroupEnd(text, i);
            out.append(text.substr(i, end - i + 1));
            i = end;
        } else if (c == '{') {
            const std::size_t end = groupEnd(text, i);
            const std::string_view inside = text.substr(
                i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            i = end == std::string_view::npos ? text.size() : end;
            if (const char* escaped = escapedCharacter(inside))
                out += *escaped;
            else if (inside.empty())
                out += '{';
            else
                out += '{' + kicadReading(inside) + '}';
        } else {
            out += c;
        }
    }
    return out;
}

std::string kicadLiteralText(std::string_view utf8) {
    return escapedOnce(partedFromBraces(utf8, startsMarkup));
}

std::string kicadField(std::string_view utf8) {
    return escapedOnce(escapedOnce(withoutVariables(utf8)));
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
        const std::string_view bytes = fieldText(elements[i]->stringID);
        const std::string base =
            bytes.empty() ? "element_" + std::to_string(i + 1) : displayUtf8(bytes);
        if (std::string name = kicadName(base); taken.insert(name).second) {
            names.push_back(std::move(name));
            continue;
        }
        // The suffix is part of the text the name is read as.
        int& suffix = nextSuffix.try_emplace(base, 2).first->second;
        std::string name = kicadName(base + "_" + std::to_string(suffix));
        while (!taken.insert(name).second)
            name = kicadName(base + "_" + std::to_string(++suffix));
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
            return _("not written");
        if (progress)
            advanceProgress(*progress, done + i + 1);
    }
    out += ")\n";
    return pieces.finish() ? std::string() : _("not written");
}

std::string kicadLibrary(const std::vector<CElement*>& elements, const ExportFields& fields) {
    std::string text;
    writeKicadLibrary(elements, kicadSymbolNames(elements), fields, appendingTo(text));
    return text;
}

} // namespace symlib
