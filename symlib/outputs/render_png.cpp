/*
 * Draws symbols into framebuffers with the editor's own drawing code. For the sheet, every cell is
 * first drawn as a picture of its own and copied into place pixel by pixel, and the labels are
 * written over the result at the end.
 */
#include "symlib/outputs/render_png.h"

#include "platform/draw/graphics.h"
#include "screen/symbol/symbol_drawing.h"

namespace symlib {

platform::Framebuffer drawSymbolPicture(const SymbolLayout& s, const PixelRect& area) {
    // The shifted origin lets the drawing use screen coordinates: the point (area.l, area.t) lands
    // on the picture's first pixel.
    platform::Framebuffer picture(area.width(), area.height(), -area.l, -area.t);
    picture.fill(0);
    // drawSymbol is given no target, so the scope has to be open before it runs.
    platform::PainterScope drawing(picture);
    drawSymbol(s);
    return picture;
}

platform::Framebuffer drawSymbolPicture(const CElement& e, int delta, const PixelRect& area) {
    return drawSymbolPicture(symbolLayout(e, gridStep(delta)), area);
}

platform::Framebuffer drawSheetPicture(const SheetLayout& layout,
                                       const std::vector<CElement*>& elements, int delta,
                                       Progress* progress) {
    platform::Framebuffer sheet(int(layout.width), int(layout.height));
    sheet.fill(0);
    for (std::size_t i = 0; i < layout.cells.size(); ++i) {
        const SheetCell& cell = layout.cells[i];
        if (progress)
            advanceProgress(*progress, i + 1);
        const platform::Framebuffer picture =
            drawSymbolPicture(*elements[cell.element], delta, cell.area);
        // Right and bottom edges are inclusive. Both sides keep their own coordinates: column
        // area.l of the picture goes to column cell.x of the sheet.
        for (int y = cell.area.t; y <= cell.area.b; ++y)
            for (int x = cell.area.l; x <= cell.area.r; ++x)
                sheet.set(cell.x + x - cell.area.l, cell.y + y - cell.area.t, picture.at(x, y));
    }
    platform::PainterScope drawing(sheet);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    setcolor(kSheetLabelColor);
    for (const SheetCell& cell : layout.cells)
        outtextxy(cell.labelX, cell.labelY, cell.label.c_str());
    return sheet;
}

} // namespace symlib
