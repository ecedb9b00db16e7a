#pragma once
// The symbol drawn from its layout: the grid of the view, the body, its texts and the pins.

#include "screen/symbol/symbol_layout.h"

// The step a scale is drawn at: the scale, 1 for any below.
int gridStep(int step);

// Draws the grid and the symbol laid out in `s` on the current painter; reads and writes
// nothing else, so that pictures may be drawn in several threads at once.
void drawSymbol(const SymbolLayout& s);
