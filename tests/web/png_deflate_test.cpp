// The web build's PNG writer, built natively and read back by libpng: every picture must
// decode to the colours of its pixels, whatever repeats its rows hold.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"

namespace {

using platform::Framebuffer;

// Both the encoder and the expected colours take this value; if they differed, the comparison of
// pixels would not hold.
constexpr int kBackground = 9;

// The pieces the writer hands over are joined in order, however many there are. A failed write is
// recorded without stopping, because ASSERT cannot be used in a function that returns a value.
std::vector<std::uint8_t> encode(const Framebuffer& fb) {
    std::vector<std::uint8_t> bytes;
    const bool written = platform::writePng(fb, kBackground, [&](std::span<const std::uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return true;
    });
    EXPECT_TRUE(written);
    return bytes;
}

void expectDecodesTo(const Framebuffer& fb) {
    const std::vector<std::uint8_t> bytes = encode(fb);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()), 0)
        << image.message;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which computes the buffer from it: three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    // The size is checked before the pixels, so the indexes below stay inside `rgb`.
    ASSERT_EQ(int(image.width), fb.width());
    ASSERT_EQ(int(image.height), fb.height());
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    for (int y = fb.minY(); y <= fb.maxY(); ++y)
        for (int x = fb.minX(); x <= fb.maxX(); ++x) {
            const platform::Rgb c = platform::displayColor(fb.at(x, y), kBackground);
            // Rows are packed without padding (row stride 0 above). In a picture 101 wide, the
            // pixel one right and one down from the corner starts at (1 * 101 + 1) * 3 = 306.
            const std::size_t at = (std::size_t(y - fb.minY()) * fb.width() + (x - fb.minX())) * 3;
            ASSERT_EQ((platform::Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), c)
                << "pixel " << x << ", " << y << " of " << fb.width() << " x " << fb.height();
        }
}

struct Picture {
    const char* name;
    int width, height;
    // Coordinates count from 0 at the top left corner, whatever the framebuffer's origin.
    int (*pixel)(int x, int y, std::mt19937& random);
};

// At two pixels a byte, the run of 1500 is 750 bytes and needs at least three matches of 258; a
// row of 70000 is 35000 bytes, over the 32768 of the window. "rows repeated" recurs every third
// row, so equal rows are not neighbours.
const Picture kPictures[] = {
    {"one pixel", 1, 1, [](int, int, std::mt19937&) { return 7; }},
    {"flat", 300, 200, [](int, int, std::mt19937&) { return 0; }},
    {"noise, odd width", 101, 37, [](int, int, std::mt19937& r) { return int(r() % 16); }},
    {"grid", 640, 480,
     [](int x, int y, std::mt19937&) { return x % 10 == 0 || y % 10 == 0 ? 7 : 0; }},
    {"rows repeated", 333, 50,
     [](int x, int y, std::mt19937&) { return (x * 7 / (y % 3 + 1)) % 16; }},
    {"runs longer than a match", 2000, 3,
     [](int x, int, std::mt19937&) { return x < 1500 ? 4 : 5; }},
    // Rows of more than deflate's 32 KB window: no match may reach the row above.
    {"rows wider than the window", 70000, 3,
     [](int x, int y, std::mt19937&) { return (x / 3 + y) % 16; }},
};

TEST(PngDeflate, DecodesToThePixelsOfEveryPicture) {
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1);
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        Framebuffer fb(p.width, p.height, 5, -3); // an origin away from the corner
        for (int y = fb.minY(); y <= fb.maxY(); ++y)
            for (int x = fb.minX(); x <= fb.maxX(); ++x)
                fb.set(x, y, std::uint8_t(p.pixel(x - fb.minX(), y - fb.minY(), random)));
        // A fatal failure inside leaves only that function, and the remaining pictures are still
        // tried.
        expectDecodesTo(fb);
    }
}

// Flat colour and the editor's grid, in 153 600 bytes of pixels each: deflate's longest
// match is 258 bytes, about 14 bits each.
TEST(PngDeflate, CompressesFlatPicturesAndGrids) {
    Framebuffer flat(640, 480), grid(640, 480);
    flat.fill(0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            grid.set(x, y, x % 10 == 0 || y % 10 == 0 ? 7 : 0);
    // The limit is 3072 bytes. About 596 longest matches of 14 bits come to some 1040 bytes, so
    // there is room for headers and shorter matches, but not for a writer that misses the repeats.
    EXPECT_LT(encode(flat).size(), 153600u / 50);
    EXPECT_LT(encode(grid).size(), 153600u / 50);
}

TEST(PngDeflate, RefusesARectangleOutsideThePicture) {
    Framebuffer fb(10, 10);
    std::string error;
    // The rectangle starts at 20, 20, beyond a picture of 10 x 10. The sink accepts everything, so
    // the refusal can only come from the writer.
    EXPECT_FALSE(platform::writePng(
        fb, kBackground, 20, 20, 30, 30, [](std::span<const std::uint8_t>) { return true; },
        &error));
    EXPECT_EQ(error, "the rectangle to write lies outside the picture");
}

} // namespace
