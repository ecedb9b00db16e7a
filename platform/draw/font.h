#pragma once
// The 8x8 console font in code-page-866 order: glyph c is bytes [8c, 8c+8), one byte a row,
// bit 7 the leftmost pixel. Embedded at build time (cmake/embed_font.cmake), with code page
// 866's Є є Ї ї Ў ў at 0xF2..0xF7, which the console font has not.

#include <array>
#include <cstdint>

namespace platform {
inline constexpr int kGlyphSize = 8; // a character's width and height, in pixels
extern const std::array<std::uint8_t, 256 * kGlyphSize> kFont8x8;
} // namespace platform
