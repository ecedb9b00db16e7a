#pragma once
// The current element drawn as a symbol on a square grid, upper right of the screen.

#include <cstdint>

#include "CLIB/records/element.h"

// The grid step in pixels (the scale). The editor sets it; it starts at kDefaultStep. Each thread has
// its own, so that pictures drawn at the same time in several threads each keep theirs.
extern thread_local std::int16_t DELTA;

// Draws the grid and the symbol of e (not null) at the step DELTA.
void drawElement(CElement* e);
// Erases the drawing area with its frame.
void hideElement();
