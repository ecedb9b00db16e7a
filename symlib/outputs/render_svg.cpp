/*
 * Writes a symbol or the overview sheet as SVG text, built up in one string. symbolSvg and
 * sheetSvg write the header and leave the drawing of a symbol to shapes, which appends background,
 * grid, frame, field, body, texts and pins, later ones covering earlier ones. Shapes keep the
 * screen's coordinates throughout; the view box, or a translation for each cell of the sheet,
 * brings them into place.
 */
#include "symlib/outputs/render_svg.h"

#include <algorithm>
#include <cstdio>

#include "platform/draw/framebuffer.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

constexpr const char* kFontFamily = "monospace";
// The font's 8 x 8 cells stand on a baseline one row above their bottom.
constexpr int kBaseline = 7;

std::string colour(int index) {
    // The mask keeps the index within 0 to 15. The buffer below holds exactly '#', six hex digits
    // and the closing zero.
    const platform::Rgb c = platform::kEgaPalette[std::size_t(index & 15)];
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// Going byte by byte is sound for UTF-8, since the bytes of a multi-byte character are never equal
// to one of these ASCII characters.
std::string xmlEscaped(const std::string& utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string n(int value) {
    return std::to_string(value);
}

void rect(std::string& out, const char* cls, const PixelRect& r, int fill) {
    out += "<rect class=\"" + std::string(cls) + "\" x=\"" + n(r.l) + "\" y=\"" + n(r.t) +
           "\" width=\"" + n(r.width()) + "\" height=\"" + n(r.height()) + "\" fill=\"" +
           colour(fill) + "\"/>\n";
}

// Text whose display form is shown in cells of 8 pixels, as the font draws it.
void text(std::string& out, const char* cls, int x, int y, const std::string& bytes, int fill) {
    // SVG places text by its baseline, while `y` is the top of the cell, hence the added 7. The
    // length comes from the stored bytes, one cell each, and not from the UTF-8 form, where a
    // Cyrillic letter takes two bytes; it makes any viewer's monospace font fill the same width,
    // so five characters span 40 pixels.
    out += "<text class=\"" + std::string(cls) + "\" x=\"" + n(x) + "\" y=\"" + n(y + kBaseline) +
           "\" font-family=\"" + kFontFamily + "\" font-size=\"" + n(kCharSize) +
           "\" textLength=\"" + n(kCharSize * int(bytes.size())) +
           "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"" + colour(fill) +
           "\">" + xmlEscaped(displayUtf8(bytes)) + "</text>\n";
}

// Pixel runs of one colour as one path of unit-wide rectangles, each clipped to `area`.
class PixelRuns {
  public:
    explicit PixelRuns(const PixelRect& area) : area_(area) {}
    // The pixels of columns [l, r] on rows [t, b].
    void add(int l, int t, int r, int b) {
        // Both ends are inclusive, so a run that lies outside the area ends up with l > r or t > b
        // and is dropped.
        l = std::max(l, area_.l), t = std::max(t, area_.t);
        r = std::min(r, area_.r), b = std::min(b, area_.b);
        if (l > r || t > b)
            return;
        // Columns 3 to 5 of row 2 give "M3 2h3v1h-3z", a closed rectangle three wide and one high.
        d_ += "M" + n(l) + " " + n(t) + "h" + n(r - l + 1) + "v" + n(b - t + 1) + "h-" +
              n(r - l + 1) + "z";
    }
    void write(std::string& out, const char* cls, int fill) const {
        // An empty path is left out, as when the area holds no part of the frame.
        if (!d_.empty())
            out += "<path class=\"" + std::string(cls) + "\" fill=\"" + colour(fill) + "\" d=\"" +
                   d_ + "\"/>\n";
    }

  private:
    PixelRect area_;
    std::string d_;
};

// The symbol view's grid, a line every step inside its window, and the window's frame, as
// far as they fall into `area`.
void gridAndFrame(std::string& out, int step, const PixelRect& area) {
    constexpr int wl = kViewLeft, wt = kViewTop, wr = kViewRight, wb = kViewBottom;
    PixelRuns grid(area), light(area), dark(area);
    // Starts at the last grid line at or before the area's left edge instead of walking there from
    // the window's. With wl = 10, step = 10 and area.l = 37 that is 37 - 27 % 10 = 30, which add
    // then clips away. For an area that begins left of the window, the maximum makes the first
    // line wl + step. The step must not be zero.
    for (int x = std::max(wl + step, area.l - (area.l - wl) % step); x < wr && x <= area.r;
         x += step)
        grid.add(x, wt, x, wb);
    for (int y = std::max(wt + step, area.t - (area.t - wt) % step); y < wb && y <= area.b;
         y += step)
        grid.add(wl, y, wr, y);
    // The light edges lie one pixel outside the window, the dark ones on its first row and column.
    // Grid lines run over that row and column too, so the dark edges have to be written after the
    // grid.
    light.add(wr + 1, wt, wr + 1, wb);
    light.add(wl, wb + 1, wr, wb + 1);
    dark.add(wl, wt, wr, wt);
    dark.add(wl, wt, wl, wb);
    grid.write(out, "grid", kViewGrid);
    light.write(out, "frame", kViewFrameLight);
    dark.write(out, "frame", kViewFrameDark);
}

// The middle of pixel row `y`, y + 0.5: "160.5", "-29.5" for row -30, "-0.5" for row -1.
std::string rowMiddle(int y) {
    // Put together from integers, so that no locale can turn the decimal point into a comma.
    return y >= 0 ? n(y) + ".5" : "-" + n(-y - 1) + ".5";
}

void pin(std::string& out, const PinStroke& p) {
    const std::string y = rowMiddle(p.y);
    // x2 is the last column covered, so the stroke ends one further: columns 100 to 119 become a
    // line from 100 to 120. With a width of 1 around the row's middle it fills that row exactly.
    out += std::string("<line class=\"pin ") + (p.input ? "input" : "output") + "\" x1=\"" +
           n(p.x1) + "\" y1=\"" + y + "\" x2=\"" + n(p.x2 + 1) + "\" y2=\"" + y + "\" stroke=\"" +
           colour(p.colour) + "\" stroke-width=\"1\"/>\n";
}

// In the order the symbol view draws them, so that what overlaps overlaps alike.
void shapes(std::string& out, const SymbolLayout& s, const PixelRect& area) {
    rect(out, "background", area, kViewBackground);
    gridAndFrame(out, s.step, area);
    if (s.hasExtField) {
        rect(out, "extfield", s.extField.area, s.extField.colour);
        text(out, "extinfo", s.extText.x, s.extText.y, s.extText.bytes, s.extText.colour);
    }
    rect(out, "body", s.body.area, s.body.colour);
    for (const SymbolText& t : s.info)
        text(out, "info", t.x, t.y, t.bytes, t.colour);
    for (const PinStroke& p : s.pins)
        pin(out, p);
}

std::string header(long long x, long long y, long long width, long long height) {
    // Size and view box agree, so one unit is one pixel; crispEdges asks the viewer not to smooth
    // the edges.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"" +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height) + "\" shape-rendering=\"crispEdges\">\n";
}

} // namespace

std::string symbolSvg(const SymbolLayout& s, const PixelRect& area, const std::string& title) {
    std::string out = header(area.l, area.t, area.width(), area.height());
    out += "<title>" + xmlEscaped(displayUtf8(title)) + "</title>\n";
    shapes(out, s, area);
    out += "</svg>\n";
    return out;
}

std::string sheetSvg(const SheetLayout& layout, const std::vector<SymbolLayout>& symbols) {
    std::string out = header(0, 0, layout.width, layout.height);
    // A PixelRect includes its right and bottom edges, hence the -1.
    rect(out, "sheet", PixelRect{0, 0, int(layout.width) - 1, int(layout.height) - 1},
         kScreenBackground);
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        const SheetCell& c = layout.cells[i];
        // Moves the cell's screen area to its place: with c.x = 108 and c.area.l = 60 the shift is
        // 48, and column 60 lands on 108.
        out += "<g transform=\"translate(" + n(c.x - c.area.l) + " " + n(c.y - c.area.t) + ")\">\n";
        // Indexed by cell, not by c.element: the two differ once an element has been left off the
        // sheet. `symbols` needs an entry for each cell.
        shapes(out, symbols[i], c.area);
        out += "</g>\n";
        // Written outside the group, because label positions are already the sheet's own.
        text(out, "label", c.labelX, c.labelY, c.label, kSheetLabelColor);
    }
    out += "</svg>\n";
    return out;
}

} // namespace symlib
