#pragma once
// Pictures drawn by the editor's own symbol view, on offscreen framebuffers, so that a
// picture shows exactly the pixels of the window.

#include <vector>

#include "CLIB/records/element.h"
#include "platform/draw/framebuffer.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/pictures.h"
#include "symlib/outputs/progress.h"

namespace symlib {

// The screen area `area` as the editor's view draws it at grid step `delta` on a freshly
// cleared screen: grid, frame and symbol, and whatever of the symbol runs past the screen.
// The picture's coordinates are the screen's (its origin is moved to area.l, area.t).
platform::Framebuffer drawSymbolPicture(const CElement& e, int delta, const PixelRect& area);
// The same for the symbol laid out already.
platform::Framebuffer drawSymbolPicture(const SymbolLayout& s, const PixelRect& area);

// The overview sheet: every cell's picture, with the type name under it in the font;
// `progress`, when given, advances cell by cell.
platform::Framebuffer drawSheetPicture(const SheetLayout& layout,
                                       const std::vector<CElement*>& elements, int delta,
                                       Progress* progress = nullptr);

} // namespace symlib
