#pragma once
// The names the end-to-end tests use for two of the screen checks; other tests use
// screen_checks.h directly.

#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/framebuffer.h"
#include "support/screen_checks.h"

namespace pixels {

inline ::testing::AssertionResult rectIs(const platform::Framebuffer& fb, int l, int t, int r,
                                         int b, int color) {
    return screen_checks::areaIs(fb, {l, t, r, b}, color);
}

// The 8 x 8 cell with its top left corner at (x, y) shows glyph `code`: its set pixels in
// `color`, its clear pixels in `background`.
inline ::testing::AssertionResult glyphAt(const platform::Framebuffer& fb, int x, int y,
                                          std::uint8_t code, int color, int background) {
    const char c = char(code);
    return screen_checks::textIs(fb, x, y, std::string_view(&c, 1), color, background);
}

} // namespace pixels
