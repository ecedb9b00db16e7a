/*
 * Looks for a text by walking the font's glyph bits and comparing just the pixels they set; the
 * background goes unchecked, and a text that sets no pixel, such as spaces, fails.
 */
#include "support/screen_text.h"

#include "platform/font.h"
#include "platform/graphics.h"

namespace testing_support {

bool textAt(const platform::Framebuffer& fb, int left, int top, std::string_view cp866Text,
            int color) {
    bool anySet = false;
    for (std::size_t i = 0; i < cp866Text.size(); ++i) {
        auto glyph = std::uint8_t(cp866Text[i]);
        for (int row = 0; row < 8; ++row) {
            // Each glyph takes eight bytes, one a row, with bit 7 leftmost: 'A' (65) starts at
            // byte 520.
            std::uint8_t bits = platform::kFont8x8[glyph * 8 + row];
            for (int col = 0; col < 8; ++col) {
                if ((bits & (0x80 >> col)) == 0)
                    continue;
                anySet = true;
                if (fb.at(left + int(i) * 8 + col, top + row) != (color & 15))
                    return false;
            }
        }
    }
    return anySet;
}

int pixel(int x, int y) {
    return platform::activeFramebuffer().at(x, y);
}

} // namespace testing_support
