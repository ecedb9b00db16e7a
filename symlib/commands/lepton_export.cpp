#include "symlib/commands/lepton_export.h"

#include <algorithm>

#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

// The version line of the tools' own library symbols: Lepton-EDA 1.9.14, file format 2.
constexpr const char* kVersionLine = "v 20210407 2\n";

constexpr const char* kNoFootprint = "unknown";

// Lengths in mils: a unit is 100, a pixel of the view's default step 10.
constexpr int kViewStep = kDefaultStep;
constexpr int kUnit = 100;
constexpr int kPixel = kUnit / kViewStep;

// Colour indices of the format, and sizes of text in points.
constexpr int kPinColour = 1, kGraphicColour = 3, kAttributeColour = 5, kRefdesColour = 8,
              kTextColour = 9;
constexpr int kTextSize = 6, kPinTextSize = 5, kNameSize = 8;

// Where a text's origin is on it.
enum Alignment { LowerLeft = 0, MiddleLeft = 1, UpperLeft = 2, LowerRight = 6 };
// A native symbol's pin numbers stand this far from the body and above the pin.
constexpr int kNativePinNumberOffset = kUnit / 2;

int milsX(int x) {
    return (x - kViewCentreX) * kPixel;
}
int milsY(int y) {
    return (kViewCentreY - y) * kPixel;
}

void appendNumbers(std::string& out, std::initializer_list<int> numbers) {
    for (int n : numbers) {
        out += ' ';
        out += std::to_string(n);
    }
}

// A text object of one line: visible or not, showing an attribute's value only or all.
void appendText(std::string& out, int x, int y, int colour, int size, bool visible, bool valueOnly,
                Alignment alignment, std::string_view line) {
    out += 'T';
    appendNumbers(out, {x, y, colour, size, visible ? 1 : 0, valueOnly ? 1 : 0, 0, alignment, 1});
    out += '\n';
    out += line;
    out += '\n';
}

// A field as a box; one of no height (an element's height of 0) as the line it draws,
// since the tools refuse a box of no size.
void appendBox(std::string& out, const SymbolField& f) {
    const int left = milsX(f.area.l), right = milsX(f.area.r);
    const int top = milsY(f.area.t), bottom = milsY(f.area.b);
    if (top == bottom) {
        out += 'L';
        appendNumbers(out, {left, top, right, top, kGraphicColour, 0, 0, 0, -1, -1});
    } else {
        out += 'B';
        appendNumbers(out, {std::min(left, right), std::min(top, bottom), std::abs(right - left),
                            std::abs(top - bottom), kGraphicColour, 0, 0, 0, -1, -1, 0, -1, -1, -1,
                            -1, -1});
    }
    out += '\n';
}

void appendInfoText(std::string& out, const SymbolText& t) {
    appendText(out, milsX(t.x), milsY(t.y), kTextColour, kTextSize, true, false, UpperLeft,
               leptonText(displayUtf8(t.bytes)));
}

// Each backslash doubled, as the tools read a text they draw ("\\_" marks an overbar). An
// attribute's value is taken as it stands: netlists and bills of materials copy it.
std::string backslashesDoubled(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 1);
    for (char c : utf8) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Whether the tools take the text for an attribute, name=value: its first '=' has
// something other than a blank before it and is last or has no blank after it ("INFO="
// is an attribute of no value to the checker, and the drawing shows nothing of it).
bool readsAsAttribute(std::string_view text) {
    const std::size_t equals = text.find('=');
    return equals != std::string_view::npos && equals > 0 && text[equals - 1] != ' ' &&
           (equals + 1 == text.size() || text[equals + 1] != ' ');
}

// The type name as device= holds it: the tools read no value that starts with a blank.
std::string deviceName(std::string_view name, std::string_view fallback) {
    const std::size_t start = name.find_first_not_of(' ');
    return std::string(start == std::string_view::npos ? fallback : name.substr(start));
}

void appendPin(std::string& out, const PinStroke& p, int number, const ExportFields& fields) {
    // The free end comes first, the end that connects.
    const int inner = p.input ? milsX(p.x2) : milsX(p.x1);
    const int length = fields.pinLength * kUnit;
    const int end = p.input ? inner - length : inner + length;
    const int y = milsY(p.y);
    out += 'P';
    appendNumbers(out, {end, y, inner, y, kPinColour, 0, 0});
    out += "\n{\n";
    const std::string n = std::to_string(number);
    const int offset = fields.native ? kNativePinNumberOffset : kPixel;
    const int textX = p.input ? inner - offset : inner + offset;
    appendText(out, textX, y + (fields.native ? kNativePinNumberOffset : 2 * kPixel),
               kAttributeColour, fields.native ? kNameSize : kPinTextSize, true, true,
               p.input ? LowerRight : LowerLeft, "pinnumber=" + n);
    appendText(out, textX, y, kAttributeColour, kPinTextSize, false, true, LowerLeft,
               "pinseq=" + n);
    appendText(out, textX, y, kTextColour, kPinTextSize, false, true, LowerLeft, "pinlabel=" + n);
    appendText(out, textX, y, kAttributeColour, kPinTextSize, false, true, LowerLeft,
               p.input ? "pintype=in" : "pintype=out");
    out += "}\n";
}

} // namespace

std::string leptonText(std::string_view utf8) {
    std::string out = backslashesDoubled(utf8);
    // A blank after the first '=' keeps a text that would read as an attribute a text.
    if (readsAsAttribute(out))
        out.insert(out.find('=') + 1, 1, ' ');
    return out;
}

std::string leptonSymbol(const CElement& e, std::string_view fallbackName,
                         const ExportFields& fields) {
    const SymbolLayout s = symbolLayout(e, kViewStep);
    const int left = milsX(s.hasExtField ? s.extField.area.l : s.body.area.l);
    const int top = std::max(milsY(s.body.area.t), milsY(s.body.area.b));
    const int bottom = std::min(milsY(s.body.area.t), milsY(s.body.area.b));
    const std::string name = displayUtf8(fieldText(e.stringID));

    std::string out = kVersionLine;
    if (s.hasExtField) {
        appendBox(out, s.extField);
        appendInfoText(out, s.extText);
    }
    appendBox(out, s.body);
    for (const SymbolText& t : s.info)
        appendInfoText(out, t);
    int number = 0;
    for (const PinStroke& p : s.pins)
        appendPin(out, p, ++number, fields);
    const std::string device = deviceName(name, fallbackName);
    if (fields.native) {
        // Texts outside the body start clear of it; the type name is the value too, which
        // simulators' netlists take.
        appendText(out, left, top + kUnit / 2, kRefdesColour, kNameSize, true, true, LowerLeft,
                   "refdes=" + fields.reference + "?");
        appendText(out, left, bottom - kUnit / 2, kAttributeColour, kNameSize, true, true,
                   UpperLeft, "value=" + device);
    } else {
        if (!name.empty())
            appendText(out, left, bottom - kUnit / 2, kTextColour, kNameSize, true, false,
                       MiddleLeft, leptonText(name));
        appendText(out, left, top + kUnit / 2, kRefdesColour, kNameSize, true, true, MiddleLeft,
                   "refdes=" + fields.reference + "?");
    }
    appendText(out, left, top + kUnit, kAttributeColour, kNameSize, false, false, LowerLeft,
               "device=" + device);
    // The tools require a footprint, and say "unknown" where a symbol has none yet.
    appendText(out, left, top + kUnit, kAttributeColour, kNameSize, false, false, LowerLeft,
               "footprint=" + (fields.footprint.empty() ? kNoFootprint : fields.footprint));
    return out;
}

} // namespace symlib
