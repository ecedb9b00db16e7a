#include "screen/symbol/symbol_drawing.h"

#include "platform/draw/graphics.h"

// A step below 1 would never leave the grid loops (0) or run them away from their bounds
// (negative); such a scale is drawn as the finest one.
int gridStep(int step) {
    return step < 1 ? 1 : step;
}

namespace {

constexpr int wl = kViewLeft, wt = kViewTop, wr = kViewRight, wb = kViewBottom;

void drawGridAndFrame(int d) {
    setfillstyle(SOLID_FILL, kViewBackground);
    setcolor(kViewGrid);
    bar(wl, wt, wr, wb);
    for (int x = wl + d; x < wr; x += d)
        line(x, wt, x, wb);
    for (int y = wt + d; y < wb; y += d)
        line(wl, y, wr, y);

    setcolor(kViewFrameLight);
    line(wr + 1, wt, wr + 1, wb);
    line(wl, wb + 1, wr, wb + 1);
    setcolor(kViewFrameDark);
    line(wl, wt, wr, wt);
    line(wl, wt, wl, wb);
}

void fill(const SymbolField& f) {
    setfillstyle(SOLID_FILL, f.colour);
    bar(f.area.l, f.area.t, f.area.r, f.area.b);
}

void write(const SymbolText& t) {
    setcolor(t.colour);
    outtextxy(t.x, t.y, t.bytes.c_str());
}

} // namespace

void drawSymbol(const SymbolLayout& s) {
    settextjustify(LEFT_TEXT, TOP_TEXT);
    drawGridAndFrame(s.step);

    if (s.hasExtField) {
        fill(s.extField);
        write(s.extText);
    }
    fill(s.body);
    for (const SymbolText& t : s.info)
        write(t);

    for (const PinStroke& p : s.pins) {
        setcolor(p.colour);
        line(p.x1, p.y, p.x2, p.y);
    }
    setfillstyle(SOLID_FILL, kBodyColour);
}
