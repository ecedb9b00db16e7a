#include "symlib/kicad_export.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "screen/symbol_layout.h"

#include "symlib/text_display.h"

namespace symlib {

namespace {

constexpr const char* kVersion = "20211014";
constexpr const char* kGenerator = "symlib";
constexpr const char* kReference = "U";
constexpr double kFontSize = 1.27;
constexpr double kStrokeWidth = 0.254;
// Texts are placed as the view places them at its default step of 10 pixels a unit.
constexpr int kViewStep = 10;
constexpr double kMillimetresPerPixel = kMillimetresPerUnit / kViewStep;
// A symbol name may not hold these (the tools' library identifiers forbid them).
constexpr std::string_view kNameForbidden = ":/\\\"";

std::string mm(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string quoted(const std::string& utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string effects(const char* extra = "") {
    return "(effects (font (size " + mm(kFontSize) + " " + mm(kFontSize) + "))" + extra + ")";
}

std::string rectangle(double x1, double y1, double x2, double y2, const char* indent) {
    return std::string(indent) + "(rectangle (start " + mm(x1) + " " + mm(y1) + ") (end " + mm(x2) +
           " " + mm(y2) + ")\n" + indent + "  (stroke (width " + mm(kStrokeWidth) +
           ") (type default) (color 0 0 0 0))\n" + indent + "  (fill (type background))\n" +
           indent + ")\n";
}

std::string text(std::string_view bytes, double x, double y, const char* indent) {
    return std::string(indent) + "(text " + quoted(displayUtf8(bytes)) + " (at " + mm(x) + " " +
           mm(y) + " 0)\n" + indent + "  " + effects(" (justify left top)") + "\n" + indent + ")\n";
}

std::string property(const char* key, const std::string& value, int id, double x, double y,
                     const char* extra) {
    return "    (property " + quoted(key) + " " + quoted(value) + " (id " + std::to_string(id) +
           ") (at " + mm(x) + " " + mm(y) + " 0)\n      " + effects(extra) + "\n    )\n";
}

// The view's pixels at its default step, as millimetres from the body's top left corner
// of the view (the centre column, the centre row), Y up.
double mmX(int x) {
    return (x - kViewCentreX) * kMillimetresPerPixel;
}
double mmY(int y) {
    return (kViewCentreY - y) * kMillimetresPerPixel;
}

void rectangle(std::string& out, const SymbolField& f) {
    out += rectangle(mmX(f.area.l), mmY(f.area.t), mmX(f.area.r), mmY(f.area.b), "      ");
}

void text(std::string& out, const SymbolText& t) {
    out += text(t.bytes, mmX(t.x), mmY(t.y), "      ");
}

void symbol(std::string& out, const CElement& e, const std::string& name) {
    const SymbolLayout s = symbolLayout(e, kViewStep);
    const double left = mmX(s.hasExtField ? s.extField.area.l : s.body.area.l);

    out += "  (symbol " + quoted(name) + " (pin_names hide) (in_bom yes) (on_board yes)\n";
    out += property("Reference", kReference, 0, left, mmY(s.body.area.t) + kFontSize,
                    " (justify left)");
    out += property("Value", displayUtf8(fieldText(e.stringID)), 1, left,
                    mmY(s.body.area.b) - kFontSize, " (justify left)");
    out += property("Footprint", "", 2, 0, 0, " hide");
    out += property("Datasheet", "", 3, 0, 0, " hide");

    out += "    (symbol " + quoted(name + "_0_1") + "\n";
    if (s.hasExtField) {
        rectangle(out, s.extField);
        text(out, s.extText);
    }
    rectangle(out, s.body);
    for (const SymbolText& t : s.info)
        text(out, t);
    out += "    )\n";

    out += "    (symbol " + quoted(name + "_1_1") + "\n";
    int number = 0;
    for (const PinStroke& p : s.pins) {
        ++number;
        // A pin's position is its free end; the angle points from there into the body.
        out += std::string("      (pin ") + (p.input ? "input" : "output") + " line (at " +
               mm(mmX(p.input ? p.x1 : p.x2)) + " " + mm(mmY(p.y)) + (p.input ? " 0" : " 180") +
               ") (length " + mm(kMillimetresPerUnit) + ")\n        (name \"\" " + effects() +
               ")\n        (number " + quoted(std::to_string(number)) + " " + effects() +
               ")\n      )\n";
    }
    out += "    )\n  )\n";
}

} // namespace

std::vector<std::string> kicadSymbolNames(const std::vector<CElement*>& elements) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::string base = displayUtf8(fieldText(elements[i]->stringID));
        for (char& c : base)
            if (kNameForbidden.find(c) != std::string_view::npos)
                c = '_';
        if (base.empty())
            base = "element_" + std::to_string(i + 1);
        std::string name = base;
        for (int n = 2; !taken.insert(name).second; ++n)
            name = base + "_" + std::to_string(n);
        names.push_back(name);
    }
    return names;
}

std::string kicadLibrary(const std::vector<CElement*>& elements, Progress* progress) {
    std::string out = "(kicad_symbol_lib (version " + std::string(kVersion) + ") (generator " +
                      kGenerator + ")\n";
    const std::vector<std::string> names = kicadSymbolNames(elements);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        symbol(out, *elements[i], names[i]);
        if (progress)
            advanceProgress(*progress, i + 1);
    }
    out += ")\n";
    return out;
}

} // namespace symlib
