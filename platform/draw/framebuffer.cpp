/*
 * Allocates the zeroed pixel store and fills it whole or by rectangles clipped to the picture.
 */
#include "platform/draw/framebuffer.h"

#include <algorithm>
#include <cstring>

namespace platform {

Framebuffer::Framebuffer(int width, int height, int originX, int originY)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), originX_(originX),
      originY_(originY), pixels_(std::size_t(width_) * std::size_t(height_), 0) {}

void Framebuffer::fill(std::uint8_t color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
}

void Framebuffer::fillRect(int l, int t, int r, int b, std::uint8_t color) {
    l = std::max(l, minX());
    t = std::max(t, minY());
    r = std::min(r, maxX());
    b = std::min(b, maxY());
    // Also catches reversed corners and a picture of zero width, where maxX() is minX() - 1, so no
    // row is indexed below.
    if (l > r || t > b)
        return;
    // Both ends count: 0..639 is 640 bytes.
    const std::size_t count = std::size_t(r - l) + 1;
    for (int y = t; y <= b; ++y)
        std::memset(&pixels_[index(l, y)], color, count);
}

} // namespace platform
