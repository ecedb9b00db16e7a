// The screen as the window (ARGB words) and the page's canvas (R, G, B, A bytes) receive it:
// every index, high bits ignored, index 0 as the background colour.

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/encode/frame_convert.h"

namespace {

using platform::Framebuffer;
using platform::kScreenHeight;
using platform::kScreenWidth;

// The conversion and the expected colours must use the same background, or index 0 would not
// match.
constexpr int kBackground = 9;

// Every index with every high nibble, in a pattern no run of 16 repeats exactly.
Framebuffer patterned() {
    // The step of 7 is odd, so 256 neighbouring pixels in a row take all byte values: in row 0, x
    // = 36 gives 252 and x = 37 wraps to 3.
    Framebuffer fb;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            fb.set(x, y, std::uint8_t((x * 7 + y * 3) % 256));
    return fb;
}

// The output has one word for each pixel of the full screen, whatever the size of the picture.
std::vector<std::uint32_t> converted(const Framebuffer& fb, bool rgba) {
    std::vector<std::uint32_t> out(std::size_t(kScreenWidth) * kScreenHeight);
    if (rgba)
        platform::convertFrameRgba(fb, kBackground, out);
    else
        platform::convertFrame(fb, kBackground, out);
    return out;
}

TEST(FrameConvert, ArgbWordsHoldTheDisplayColours) {
    const Framebuffer fb = patterned();
    const std::vector<std::uint32_t> out = converted(fb, false);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            platform::Rgb c = platform::displayColor(fb.at(x, y) & 15, kBackground);
            // Red 0x12, green 0x34 and blue 0x56 make 0xFF123456.
            std::uint32_t want =
                0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
            ASSERT_EQ(out[std::size_t(y) * kScreenWidth + x], want) << x << ", " << y;
        }
}

TEST(FrameConvert, RgbaBytesAreRedGreenBlueAlphaInMemory) {
    const Framebuffer fb = patterned();
    const std::vector<std::uint32_t> out = converted(fb, true);
    // Reading bytes instead of words checks the order in memory, which does not depend on the
    // machine's byte order.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            platform::Rgb c = platform::displayColor(fb.at(x, y) & 15, kBackground);
            // Each pixel takes four bytes, so pixel 20 of row 0 begins at byte 80.
            const std::uint8_t* p = bytes + (std::size_t(y) * kScreenWidth + x) * 4;
            const std::uint8_t want[4] = {c.r, c.g, c.b, 0xFF};
            ASSERT_EQ(std::memcmp(p, want, 4), 0) << x << ", " << y;
        }
}

TEST(FrameConvert, APictureSmallerThanTheScreenGivesIndexZeroOutside) {
    Framebuffer fb(10, 10, 0, 0);
    fb.fill(4);
    const std::vector<std::uint32_t> out = converted(fb, true);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    platform::Rgb inside = platform::displayColor(4, kBackground);
    platform::Rgb outside = platform::displayColor(0, kBackground);
    EXPECT_EQ(bytes[0], inside.r);
    // Column and row 20 lie beyond the 10 x 10 picture, while byte 0 belongs to its first pixel.
    const std::uint8_t* far = bytes + (std::size_t(20) * kScreenWidth + 20) * 4;
    EXPECT_EQ(far[0], outside.r);
    EXPECT_EQ(far[2], outside.b);
}

// A screen shrunk for a window smaller than it: every pixel the average of the area it
// covers, so that a line one pixel thin, such as a letter's stroke, is never dropped.
TEST(ShrinkFrame, AveragesTheAreaOfEachPixel) {
    std::vector<std::uint32_t> screen(std::size_t(kScreenWidth) * kScreenHeight, 0xFF000000u);
    for (int y = 0; y < kScreenHeight; ++y) {
        screen[std::size_t(y) * kScreenWidth + 101] = 0xFFFFFFFFu; // a thin white column
        screen[std::size_t(y) * kScreenWidth + 300] = 0xFF804020u;
        screen[std::size_t(y) * kScreenWidth + 301] = 0xFF804020u;
    }
    struct Size {
        int width, height, column; // the picture column holding screen column 101
        std::uint32_t expected;    // there
    };
    // At half size 2 x 2 pixels meet, at a third 3 x 3 (the column 101 is the third's last).
    for (const Size& size : {Size{320, 240, 50, 0xFF808080u}, Size{213, 160, 33, 0xFF555555u}}) {
        std::vector<std::uint32_t> out(std::size_t(size.width) * size.height);
        platform::shrinkFrame(screen, size.width, size.height, out);
        for (int y = 0; y < size.height; y += 17)
            EXPECT_EQ(out[std::size_t(y) * size.width + size.column], size.expected)
                << size.width << " wide, row " << y;
        EXPECT_EQ(out[std::size_t(size.width) * 7 + 5], 0xFF000000u) << "black stays black";
    }
    // A colour covering the whole area stays that colour.
    std::vector<std::uint32_t> half(320 * 240);
    platform::shrinkFrame(screen, 320, 240, half);
    EXPECT_EQ(half[10 * 320 + 150], 0xFF804020u);
}

} // namespace
