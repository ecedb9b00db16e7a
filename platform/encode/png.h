#pragma once
// Reading a PNG picture (the window's icon); writing one is writePng in framebuffer.h.

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// 8-bit red, green, blue and alpha per pixel, row by row from the top.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // empty when the picture could not be read
};

// The picture a PNG file's bytes hold; empty pixels when they are no PNG or larger than
// 1024 pixels a side, which no icon is.
RgbaPicture decodePng(std::span<const std::uint8_t> bytes);

} // namespace platform
