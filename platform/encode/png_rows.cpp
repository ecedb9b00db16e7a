/*
 * Clips a rectangle to the framebuffer, packs its rows and builds their palette; packing checks no
 * bounds, so the clipping must come first.
 */
#include "platform/encode/png_rows.h"

#include <algorithm>

namespace platform {

bool clipToPicture(const Framebuffer& fb, int& l, int& t, int& r, int& b) {
    l = std::max(l, fb.minX());
    t = std::max(t, fb.minY());
    r = std::min(r, fb.maxX());
    b = std::min(b, fb.maxY());
    // The edges are inclusive, so l == r still leaves one column.
    return l <= r && t <= b;
}

void packPngRow(const Framebuffer& fb, int l, int r, int y, std::uint8_t* out) {
    const std::uint8_t* row =
        fb.pixels().data() + std::size_t(y - fb.minY()) * fb.width() + std::size_t(l - fb.minX());
    const int width = r - l + 1;
    for (int x = 0; x + 1 < width; x += 2)
        *out++ = std::uint8_t((row[x] & 15) << 4 | (row[x + 1] & 15));
    // Width 5 fills two bytes above; the fifth pixel takes a third, its low half zero.
    if (width % 2 != 0)
        *out = std::uint8_t((row[width - 1] & 15) << 4);
}

std::array<Rgb, kPngPaletteSize> pngPalette(int bkcolor) {
    std::array<Rgb, kPngPaletteSize> palette{};
    for (int i = 0; i < kPngPaletteSize; ++i)
        palette[std::size_t(i)] = displayColor(std::uint8_t(i), bkcolor);
    return palette;
}

} // namespace platform
