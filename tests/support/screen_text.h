#pragma once
// Checks for text on the screen, from the font itself: a text is "at" a place when every
// pixel its glyphs set there has the colour expected.

#include <string_view>

#include "platform/framebuffer.h"

namespace testing_support {

// `left`, `top`: the top left corner of the first character cell.
bool textAt(const platform::Framebuffer& fb, int left, int top, std::string_view cp866Text,
            int color);

// The colour index at (x, y) of the active framebuffer.
int pixel(int x, int y);

} // namespace testing_support
