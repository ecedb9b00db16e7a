#include "screen/symbol_view.h"

#include "IO/keyboard_mouse.h"
#include "platform/graphics.h"

thread_local std::int16_t DELTA = 10;

namespace {

// The drawing area and its centre; the body's left edge stands on the centre column and
// the centre row splits its height.
constexpr int wl = 330, wt = 10, wr = 630, wb = 310;
constexpr int wcx = wl + (wr - wl) / 2; // 480
constexpr int wcy = wt + (wb - wt) / 2; // 160

constexpr int kBackground = 57; // light blue
constexpr int kGrid = 7;        // light grey
constexpr int kFrameLight = 63; // white, right and bottom edges
constexpr int kFrameDark = 8;   // dark grey, top and left edges; also texts and pins
constexpr int kBody = 63;       // white
constexpr int kExtField = 7;    // light grey
constexpr int kErase = 9;       // light blue

constexpr int kBodyUnits = 3; // the body and the additional field are three units wide
constexpr int kTextInset = 2; // texts start this far right of and below a field's corner

// A step below 1 would never leave the grid loops (0) or run them away from their bounds
// (negative); such a scale is drawn as the finest one.
int gridStep() {
    return DELTA < 1 ? 1 : DELTA;
}

} // namespace

void drawElement(CElement* e) {
    hideMouse();
    settextjustify(LEFT_TEXT, TOP_TEXT);
    setfillstyle(SOLID_FILL, kBackground);
    setcolor(kGrid);
    bar(wl, wt, wr, wb);

    // All in int: a large height or step must not wrap around 16 bits.
    const int d = gridStep();
    for (int x = wl + d; x < wr; x += d)
        line(x, wt, x, wb);
    for (int y = wt + d; y < wb; y += d)
        line(wl, y, wr, y);

    setcolor(kFrameLight);
    line(wr + 1, wt, wr + 1, wb);
    line(wl, wb + 1, wr, wb + 1);
    setcolor(kFrameDark);
    line(wl, wt, wr, wt);
    line(wl, wt, wl, wb);

    const int h = e->eHight;
    const int y0 = wcy - (h / 2) * d;
    const int y1 = wcy + ((h + 1) / 2) * d;
    const bool extField = e->extInfo[0] != 0;
    const int bodyLeft = wcx;
    const int bodyRight = wcx + kBodyUnits * d;
    const int extLeft = wcx - kBodyUnits * d;

    if (extField) {
        setfillstyle(SOLID_FILL, kExtField);
        bar(extLeft, y0, bodyLeft, y1);
        outtextxy(extLeft + kTextInset, y0 + kTextInset, e->extInfo);
    }
    setfillstyle(SOLID_FILL, kBody);
    bar(bodyLeft, y0, bodyRight, y1);
    for (int i = 0; i < 4; ++i) {
        const int quarter = (h * d) / 4;
        outtextxy(bodyLeft + kTextInset, y0 + i * quarter + kTextInset, e->eInfo[i]);
    }

    // Inputs end at the symbol's left edge, outputs start at the body's right edge. Any
    // IsInput other than TRUE (a loaded file may hold anything) is an output. The walk
    // stops at the end of the list should kNum promise more pins than there are.
    const int symbolLeft = extField ? extLeft : bodyLeft;
    e->curKont = e->firstKont;
    for (int i = 0; i < e->kNum && e->curKont != nullptr; ++i) {
        const CKontact* k = e->curKont;
        const int y = y0 + k->kHight * d;
        if (k->IsInput == TRUE)
            line(symbolLeft - d, y, symbolLeft, y);
        else
            line(bodyRight, y, bodyRight + d, y);
        e->curKont = k->next;
    }

    setfillstyle(SOLID_FILL, kBody);
    showMouse();
}

void hideElement() {
    hideMouse();
    setfillstyle(SOLID_FILL, kErase);
    bar(wl - 1, wt - 1, wr + 1, wb + 1);
    setfillstyle(SOLID_FILL, kBody);
    showMouse();
}
