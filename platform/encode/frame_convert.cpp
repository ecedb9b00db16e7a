#include "platform/encode/frame_convert.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SYMED_SHUFFLE_LOOKUP 1
#endif

namespace platform {

namespace {

// One pixel at a time: the lookup any processor has.
void convertPlain(const std::uint8_t* in, std::size_t n, const ArgbPalette& palette,
                  std::uint32_t* out) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = palette[in[i] & 15];
}

#if SYMED_SHUFFLE_LOOKUP
// Sixteen pixels at a time. A 16-entry table of bytes is exactly what one byte shuffle looks
// up, so each of the three lower byte planes of the palette (blue, green, red for ARGB) is one
// shuffle of the indices; interleaving the planes with the opaque alpha gives the 64 bytes of
// output. A screen row is
// 640 pixels, a multiple of 16; a rest, should there be one, goes the plain way.
__attribute__((target("ssse3"))) void convertShuffled(const std::uint8_t* in, std::size_t n,
                                                      const ArgbPalette& palette,
                                                      std::uint32_t* out) {
    alignas(16) std::uint8_t planes[3][16];
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t p = 0; p < 3; ++p)
            planes[p][i] = std::uint8_t(palette[i] >> (8 * p));
    const __m128i blue = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[0]));
    const __m128i green = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1]));
    const __m128i red = _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i alpha = _mm_set1_epi8(char(0xFF));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i index =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), low4);
        __m128i b = _mm_shuffle_epi8(blue, index);
        __m128i g = _mm_shuffle_epi8(green, index);
        __m128i r = _mm_shuffle_epi8(red, index);
        __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        __m128i raLow = _mm_unpacklo_epi8(r, alpha), raHigh = _mm_unpackhi_epi8(r, alpha);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to + 0, _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
    convertPlain(in + i, n - i, palette, out + i);
}
#endif

void convertRow(const std::uint8_t* in, std::size_t n, const ArgbPalette& palette,
                std::uint32_t* out) {
#if SYMED_SHUFFLE_LOOKUP
    // Every x86-64 processor since 2006 has the shuffle; the check costs once a process.
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) {
        convertShuffled(in, n, palette, out);
        return;
    }
#endif
    convertPlain(in, n, palette, out);
}

} // namespace

ArgbPalette argbPalette(int bkcolor) {
    ArgbPalette argb{};
    for (std::size_t i = 0; i < argb.size(); ++i) {
        Rgb c = displayColor(std::uint8_t(i), bkcolor);
        argb[i] = 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
    }
    return argb;
}

namespace {

void convertWith(const Framebuffer& fb, const ArgbPalette& palette, std::span<std::uint32_t> out,
                 int first = 0, int last = kScreenHeight - 1) {
    const bool whole = fb.minX() == 0 && fb.minY() == 0 && fb.width() == kScreenWidth &&
                       fb.height() == kScreenHeight;
    const std::size_t from = std::size_t(first) * kScreenWidth;
    if (whole) {
        convertRow(fb.pixels().data() + from, std::size_t(last - first + 1) * kScreenWidth, palette,
                   out.data() + from);
        return;
    }
    // A picture that is not the screen: the screen's pixels of it, 0 where it has none.
    std::uint32_t* to = out.data() + from;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            *to++ = palette[fb.at(x, y) & 15];
}

} // namespace

void convertFrame(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out) {
    convertWith(fb, argbPalette(bkcolor), out);
}

void convertFrameRgba(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out) {
    convertFrameRgba(fb, bkcolor, out, 0, kScreenHeight - 1);
}

void convertFrameRgba(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out, int first,
                      int last) {
    // 0xAABBGGRR: red is the lowest byte, the first in memory.
    ArgbPalette rgba = argbPalette(bkcolor);
    for (std::uint32_t& c : rgba)
        c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
    convertWith(fb, rgba, out, first, last);
}

void shrinkFrame(std::span<const std::uint32_t> screen, int width, int height,
                 std::span<std::uint32_t> out) {
    // The screen columns (rows) of picture column (row) i: from first(i) up to first(i + 1).
    auto first = [](int i, int screenSize, int size) { return i * screenSize / size; };
    for (int y = 0; y < height; ++y) {
        const int top = first(y, kScreenHeight, height);
        const int bottom = std::max(top + 1, first(y + 1, kScreenHeight, height));
        for (int x = 0; x < width; ++x) {
            const int left = first(x, kScreenWidth, width);
            const int right = std::max(left + 1, first(x + 1, kScreenWidth, width));
            std::uint32_t r = 0, g = 0, b = 0;
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx) {
                    const std::uint32_t p = screen[std::size_t(sy) * kScreenWidth + sx];
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                }
            const std::uint32_t n = std::uint32_t((bottom - top) * (right - left));
            out[std::size_t(y) * width + x] =
                0xFF000000u | (r + n / 2) / n << 16 | (g + n / 2) / n << 8 | (b + n / 2) / n;
        }
    }
}

} // namespace platform
