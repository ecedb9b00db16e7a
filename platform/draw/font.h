#pragma once
// The 8x8 console font in code-page-866 order: glyph c is bytes [8c, 8c+8), one byte a row,
// bit 7 the leftmost pixel. Embedded at build time (cmake/embed_font.cmake).

#include <array>
#include <cstdint>

namespace platform {
extern const std::array<std::uint8_t, 256 * 8> kFont8x8;
}
