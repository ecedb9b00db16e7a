/*
 * Converts element texts between code page 866 bytes and UTF-8 and cuts long texts down for
 * messages. displayUtf8 and fromDisplayUtf8 share one glyph table, so a control code shown as a
 * symbol can be turned back into the same code. shortUtf8 takes text that is already UTF-8 and
 * escapes control codes instead of drawing them.
 */
#include "symlib/outputs/text_display.h"

#include <array>
#include <cstdio>

#include "platform/draw/cp866.h"
#include "platform/language/translations.h"

namespace symlib {

namespace {

// The glyphs of the PC character set for the control codes 0..31 (code 0 draws blank).
constexpr std::array<char32_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char32_t kDeleteGlyph = 0x2302; // code 127, a house

} // namespace

std::string displayUtf8(std::string_view cp866Bytes) {
    std::string out;
    out.reserve(cp866Bytes.size() * 2);
    for (char c : cp866Bytes) {
        const auto byte = std::uint8_t(c);
        if (byte < kControlGlyphs.size())
            cp866::appendUtf8(out, kControlGlyphs[byte]);
        else if (byte == 0x7F)
            cp866::appendUtf8(out, kDeleteGlyph);
        else
            cp866::appendUtf8(out, cp866::toUnicode(byte));
    }
    return out;
}

std::string fromDisplayUtf8(std::string_view utf8, bool* lossless) {
    std::string out;
    bool all = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = cp866::decodeUtf8(utf8, pos);
        // The house is matched by hand because the table stops at code 31.
        int byte = c == kDeleteGlyph ? 0x7F : cp866::fromUnicode(c);
        // Runs only for a character the code page lookup refused: U+2665 is found at index 3 and
        // gives byte 3. It starts at 1 because code 0 shares its glyph with the space, which must
        // not come back as a NUL.
        for (std::size_t code = 1; byte < 0 && code < kControlGlyphs.size(); ++code)
            if (kControlGlyphs[code] == c)
                byte = int(code);
        // Zero is refused along with the negative "not found", since a NUL would end the text
        // early in a fixed-size field.
        if (byte <= 0) {
            all = false;
            byte = '?';
        }
        out += char(byte);
    }
    if (lossless)
        *lossless = all;
    return out;
}

std::string shortUtf8(std::string_view utf8, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0, pos = 0;
    // The limit counts characters read, not written, so 60 control codes come out as 360
    // characters of escapes.
    for (; pos < utf8.size() && chars < maxChars; ++chars) {
        const char32_t c = cp866::decodeUtf8(utf8, pos);
        if (c < 0x20 || c == 0x7F) {
            // Values here are at most 0x7F, so an escape is six characters and a terminator, which
            // fits.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else {
            cp866::appendUtf8(out, c);
        }
    }
    // Input is left over only when the limit ended the loop; a text of exactly maxChars characters
    // gets no dots.
    if (pos < utf8.size())
        out += "...";
    return out;
}

std::string elementLabel(std::size_t index, std::string_view stringID) {
    std::string label = _("element ") + std::to_string(index + 1);
    if (!stringID.empty())
        label += " (" + displayUtf8(stringID) + ")";
    return label;
}

} // namespace symlib
