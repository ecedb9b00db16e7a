#include "symlib/kicad_export.h"

#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "screen/symbol_layout.h"
#include "symlib/text_display.h"

namespace symlib {

namespace {

constexpr const char* kVersion = "20211014";
constexpr const char* kGenerator = "symlib";
constexpr const char* kReference = "U";
constexpr const char* kEmptyPinName = "~";
constexpr std::string_view kEmptyMarkup = "^{}";
constexpr std::string_view kBraceEscape = "{brace}";

// Lengths are whole micrometres, exact for everything written: a unit is 2540, a pixel of
// the view's default step 254.
using Micrometres = long long;
constexpr int kViewStep = 10;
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

void appendText(std::string& out, const SymbolText& t) {
    out += "      (text ";
    appendQuoted(out, kicadLiteralText(displayUtf8(t.bytes)));
    out += ' ';
    appendAt(out, mmX(t.x), mmY(t.y), 0);
    out += "\n        ";
    appendEffects(out, " (justify left top)");
    out += "\n      )\n";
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

void appendSymbol(std::string& out, const CElement& e, const std::string& name) {
    const SymbolLayout s = symbolLayout(e, kViewStep);
    const Micrometres left = mmX(s.hasExtField ? s.extField.area.l : s.body.area.l);

    out += "  (symbol ";
    appendQuoted(out, name);
    out += " (pin_names hide) (in_bom yes) (on_board yes)\n";
    appendProperty(out, "Reference", kReference, 0, left, mmY(s.body.area.t) + kFontSize,
                   " (justify left)");
    appendProperty(out, "Value", kicadLiteralField(displayUtf8(fieldText(e.stringID))), 1, left,
                   mmY(s.body.area.b) - kFontSize, " (justify left)");
    appendProperty(out, "Footprint", "", 2, 0, 0, " hide");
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
    out += "    )\n";

    out += "    (symbol ";
    appendQuoted(out, name + "_1_1");
    out += '\n';
    int number = 0;
    for (const PinStroke& p : s.pins)
        appendPin(out, p, ++number);
    out += "    )\n  )\n";
}

constexpr bool forbiddenInName(unsigned char byte) {
    return !printableByte(byte) || byte == ':' || byte == '\\' || byte == '<' || byte == '>' ||
           byte == '"' || byte == '/';
}

bool startsMarkup(char c) {
    return c == '~' || c == '^' || c == '_' || c == '$';
}

std::string literal(std::string_view utf8, bool field) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '{' && field)
            out += kBraceEscape;
        else
            out += utf8[i];
        if (startsMarkup(utf8[i]) && i + 1 < utf8.size() && utf8[i + 1] == '{')
            out += kEmptyMarkup;
    }
    return out;
}

} // namespace

std::string kicadLiteralText(std::string_view utf8) {
    return literal(utf8, false);
}

std::string kicadLiteralField(std::string_view utf8) {
    return literal(utf8, true);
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

std::string kicadLibrary(const std::vector<CElement*>& elements, Progress* progress) {
    std::string out = "(kicad_symbol_lib (version ";
    out += kVersion;
    out += ") (generator ";
    out += kGenerator;
    out += ")\n";
    const std::vector<std::string> names = kicadSymbolNames(elements);
    // Room for the whole text at once, rather than the copies of growing into it: a symbol
    // takes about 1 kB and each pin it draws 250 bytes more.
    std::size_t estimate = 0;
    for (const CElement* e : elements) {
        estimate += 1024;
        int pins = 0;
        for (const CKontact* k = e->firstKont; k != nullptr && pins < e->kNum; k = k->next)
            ++pins;
        estimate += 256 * std::size_t(pins);
    }
    out.reserve(estimate);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        appendSymbol(out, *elements[i], names[i]);
        if (progress)
            advanceProgress(*progress, i + 1);
    }
    out += ")\n";
    return out;
}

} // namespace symlib
