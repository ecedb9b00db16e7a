/*
 * Draws symbols into framebuffers in memory by pointing the editor's own drawing routines at them.
 * drawSheetPicture has drawSymbolPicture make each cell's picture, copies its pixels into the
 * sheet and writes the labels last. Both change global state, the grid step DELTA and the current
 * framebuffer, so calls must not overlap.
 */
#include "symlib/render_png.h"

#include "platform/graphics.h"
#include "screen/symbol_view.h"

namespace symlib {

namespace {

// The graphics state drawElement expects to start from: the mode started as the editor
// starts it, with its background colour.
void startGraphicsOnce() {
    static bool started = false;
    if (started)
        return;
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    setbkcolor(kScreenBackground);
    started = true;
}

} // namespace

platform::Framebuffer drawSymbolPicture(CElement& e, int delta, const PixelRect& area) {
    startGraphicsOnce();
    // The offset lets drawElement keep its screen coordinates: with area.l at 456, x 456 lands in
    // column 0.
    platform::Framebuffer picture(area.width(), area.height(), -area.l, -area.t);
    picture.fill(0);
    // drawElement is given no grid step and takes it from this global, so the caller's value is
    // put back afterwards.
    const std::int16_t savedDelta = DELTA;
    DELTA = std::int16_t(delta);
    platform::useFramebuffer(&picture);
    drawElement(&e);
    platform::useFramebuffer(nullptr);
    DELTA = savedDelta;
    return picture;
}

platform::Framebuffer drawSheetPicture(const SheetLayout& layout,
                                       const std::vector<CElement*>& elements, int delta,
                                       Progress* progress) {
    startGraphicsOnce();
    platform::Framebuffer sheet(int(layout.width), int(layout.height));
    sheet.fill(0);
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        const SheetCell& cell = layout.cells[i];
        if (progress)
            advanceProgress(*progress, i + 1);
        const platform::Framebuffer picture =
            drawSymbolPicture(*elements[cell.element], delta, cell.area);
        // Both corners belong to the area, hence <=. With area.l 456 and cell.x 10, x 456 goes to
        // sheet column 10.
        for (int y = cell.area.t; y <= cell.area.b; ++y)
            for (int x = cell.area.l; x <= cell.area.r; ++x)
                sheet.set(cell.x + x - cell.area.l, cell.y + y - cell.area.t, picture.at(x, y));
    }
    // Selected only now, because each drawSymbolPicture call above ends by deselecting its
    // framebuffer.
    platform::useFramebuffer(&sheet);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    setcolor(kSheetLabelColor);
    for (const SheetCell& cell : layout.cells)
        outtextxy(cell.labelX, cell.labelY, cell.label.c_str());
    // Deselected before returning, so that later drawing does not go through a pointer to this
    // local sheet.
    platform::useFramebuffer(nullptr);
    return sheet;
}

} // namespace symlib
