#pragma once
// A picture of colour indices 0..15 that knows nothing of windows. The screen is one of
// 640 x 480; offscreen ones may be larger and have their origin elsewhere, so that a
// drawing at screen coordinates can run past the screen's edges and still be kept.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

// The standard 16-colour EGA/VGA palette.
inline constexpr std::array<Rgb, 16> kEgaPalette = {{
    {0x00, 0x00, 0x00}, // 0 black
    {0x00, 0x00, 0xAA}, // 1 blue
    {0x00, 0xAA, 0x00}, // 2 green
    {0x00, 0xAA, 0xAA}, // 3 cyan
    {0xAA, 0x00, 0x00}, // 4 red
    {0xAA, 0x00, 0xAA}, // 5 magenta
    {0xAA, 0x55, 0x00}, // 6 brown
    {0xAA, 0xAA, 0xAA}, // 7 light grey
    {0x55, 0x55, 0x55}, // 8 dark grey
    {0x55, 0x55, 0xFF}, // 9 light blue
    {0x55, 0xFF, 0x55}, // 10 light green
    {0x55, 0xFF, 0xFF}, // 11 light cyan
    {0xFF, 0x55, 0x55}, // 12 light red
    {0xFF, 0x55, 0xFF}, // 13 light magenta
    {0xFF, 0xFF, 0x55}, // 14 yellow
    {0xFF, 0xFF, 0xFF}, // 15 white
}};

// What a pixel of index `index` shows: index 0 is the background colour.
constexpr Rgb displayColor(std::uint8_t index, int bkcolor) {
    return kEgaPalette[(index == 0 ? bkcolor : index) & 15];
}

class Framebuffer {
  public:
    // Pixel (x, y) in screen coordinates is stored at (x + originX, y + originY).
    explicit Framebuffer(int width = kScreenWidth, int height = kScreenHeight, int originX = 0,
                         int originY = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // The screen coordinates covered: minX()..maxX(), minY()..maxY(), inclusive.
    int minX() const { return -originX_; }
    int minY() const { return -originY_; }
    int maxX() const { return width_ - originX_ - 1; }
    int maxY() const { return height_ - originY_ - 1; }

    bool contains(int x, int y) const {
        return x >= minX() && x <= maxX() && y >= minY() && y <= maxY();
    }
    // Colour index at screen coordinates; 0 outside.
    std::uint8_t at(int x, int y) const { return contains(x, y) ? pixels_[index(x, y)] : 0; }
    void set(int x, int y, std::uint8_t color) {
        if (contains(x, y))
            pixels_[index(x, y)] = color;
    }
    void fill(std::uint8_t color);
    // Fills (l, t)..(r, b), both corners included, clipped to the picture.
    void fillRect(int l, int t, int r, int b, std::uint8_t color);

    // Rows top to bottom, width() bytes each.
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    std::span<std::uint8_t> pixels() { return pixels_; }

  private:
    std::size_t index(int x, int y) const {
        return std::size_t(y + originY_) * std::size_t(width_) + std::size_t(x + originX_);
    }
    int width_, height_, originX_, originY_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace platform
