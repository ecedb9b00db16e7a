#include "screen/symbol_view.h"

#include "IO/keyboard_mouse.h"
#include "platform/draw/graphics.h"

std::int16_t DELTA = kDefaultStep;

namespace {

constexpr int kErase = colours::kLightBlue;

} // namespace

void drawElement(CElement* e) {
    hideMouse();
    const SymbolLayout s = symbolLayout(*e, gridStep(DELTA));
    drawSymbol(s);
    // The pins' cursor ends past the last pin drawn, as the walk of the list drawing them
    // leaves it in the editor.
    e->curKont = e->firstKont;
    for (std::size_t i = 0; i < s.pins.size(); ++i)
        e->curKont = e->curKont->next;
    showMouse();
}

void hideElement() {
    hideMouse();
    setfillstyle(SOLID_FILL, kErase);
    bar(kViewLeft - 1, kViewTop - 1, kViewRight + 1, kViewBottom + 1);
    setfillstyle(SOLID_FILL, kBodyColour);
    showMouse();
}
