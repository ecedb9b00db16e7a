#pragma once
// The current element drawn as a symbol on a square grid, upper right of the screen.

#include <cstdint>

#include "CLIB/records/element.h"
#include "screen/symbol/symbol_drawing.h"

// The editor's grid step in pixels (the scale); it starts at kDefaultStep.
extern std::int16_t DELTA;
// Draws the grid and the symbol of e (not null) at the step DELTA on the screen, the mouse
// cursor hidden meanwhile; the pins' cursor curKont ends past the last pin drawn.
void drawElement(CElement* e);
// Erases the drawing area with its frame.
void hideElement();
