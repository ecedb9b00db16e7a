#pragma once
// Small checks over a framebuffer for drawing tests: colours counted over rectangles, a
// rectangle of one colour, a text cell compared with the font's glyph, and a picture of a
// region for failure messages.

#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/framebuffer.h"

namespace pixels {

// Rectangles are given by two corners, both included.
inline int countColor(const platform::Framebuffer& fb, int l, int t, int r, int b, int color) {
    int n = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            n += fb.at(x, y) == color;
    return n;
}

inline int countNot(const platform::Framebuffer& fb, int l, int t, int r, int b, int color) {
    return (r - l + 1) * (b - t + 1) - countColor(fb, l, t, r, b, color);
}

// One character per pixel, rows separated by newlines: colour indices as hex digits.
inline std::string picture(const platform::Framebuffer& fb, int l, int t, int r, int b) {
    std::string out;
    for (int y = t; y <= b; ++y) {
        for (int x = l; x <= r; ++x)
            out += "0123456789ABCDEF"[fb.at(x, y) & 15];
        out += '\n';
    }
    return out;
}

inline ::testing::AssertionResult rectIs(const platform::Framebuffer& fb, int l, int t, int r,
                                         int b, int color) {
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            if (fb.at(x, y) != color)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << int(fb.at(x, y)) << ", not " << color
                       << "\n"
                       << picture(fb, l, t, r, b);
    return ::testing::AssertionSuccess();
}

// The 8 x 8 cell with its top left corner at (x, y) shows glyph `code`: its set pixels in
// `color`, its clear pixels in `background`.
inline ::testing::AssertionResult glyphAt(const platform::Framebuffer& fb, int x, int y,
                                          std::uint8_t code, int color, int background) {
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            const bool set = (platform::kFont8x8[code * 8u + row] << col) & 0x80;
            const int want = set ? color : background;
            if (fb.at(x + col, y + row) != want)
                return ::testing::AssertionFailure()
                       << "glyph " << int(code) << " at (" << x << ", " << y << "): pixel ("
                       << x + col << ", " << y + row << ") is " << int(fb.at(x + col, y + row))
                       << ", not " << want << "\n"
                       << picture(fb, x - 1, y - 1, x + 8, y + 8);
        }
    return ::testing::AssertionSuccess();
}

} // namespace pixels
