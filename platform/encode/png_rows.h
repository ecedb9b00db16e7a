#pragma once
// What both PNG writers (libpng's on the desktop, png_deflate.cpp's in the page) take from a
// framebuffer: the rectangle they write, its rows packed two pixels a byte, and the palette.

#include <array>
#include <cstdint>

#include "platform/draw/framebuffer.h"

namespace platform {

inline constexpr int kPngBitDepth = 4;
inline constexpr int kPngPaletteSize = 16;

// Clips (l, t)..(r, b) to the picture; false when nothing of it is inside.
bool clipToPicture(const Framebuffer& fb, int& l, int& t, int& r, int& b);

// The row (l..r, y) at 4 bits a pixel, the left one of each byte in the high bits: (r - l +
// 2) / 2 bytes into `out`.
void packPngRow(const Framebuffer& fb, int l, int r, int y, std::uint8_t* out);

// The colours of the 16 indices, index 0 showing `bkcolor`.
std::array<Rgb, kPngPaletteSize> pngPalette(int bkcolor);

} // namespace platform
