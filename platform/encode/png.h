#pragma once
// PNG pictures: the screen's pixels written as one, and one read (the window's icon).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/draw/framebuffer.h"
#include "platform/files/byte_sink.h"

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

// Writes the pixels of (l, t)..(r, b) (screen coordinates, clipped to the picture) as a PNG
// of 16 colours (4 bits a pixel, index 0 showing `bkcolor`) into `sink`. Returns false with
// a reason in *error when it cannot.
bool writePng(const Framebuffer& fb, int bkcolor, int l, int t, int r, int b, const ByteSink& sink,
              std::string* error = nullptr);
inline bool writePng(const Framebuffer& fb, int bkcolor, const ByteSink& sink,
                     std::string* error = nullptr) {
    return writePng(fb, bkcolor, fb.minX(), fb.minY(), fb.maxX(), fb.maxY(), sink, error);
}

// The same into the file `path`, written in place (for tools and tests; the programs'
// outputs go through their atomic writer). A file left unfinished is removed; the reason
// names the path.
bool writePng(const Framebuffer& fb, int bkcolor, const std::string& path, int l, int t, int r,
              int b, std::string* error = nullptr);
inline bool writePng(const Framebuffer& fb, int bkcolor, const std::string& path,
                     std::string* error = nullptr) {
    return writePng(fb, bkcolor, path, fb.minX(), fb.minY(), fb.maxX(), fb.maxY(), error);
}

} // namespace platform
