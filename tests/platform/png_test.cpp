/*
 * Checks that a framebuffer written as a PNG reads back through libpng with the right size and
 * colours, that crops are clipped, and that failures give their reason. Most tests draw a picture,
 * write it with writePng and decode it with readPng into RGB bytes to compare with the palette.
 * The failure tests use bad paths, a full device, a tiny file system and a sink that refuses.
 * Relative names land in the scratch directory, which is the current one during a test.
 */
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "support/scratch_dir.h"

namespace {

using platform::Framebuffer;
using platform::kEgaPalette;
using platform::Rgb;

struct Picture {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    // Three bytes a pixel, rows from the top with no padding between them.
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        // In a picture 10 wide, pixel (1, 2) starts at (2 * 10 + 1) * 3 = 63. Nothing checks the
        // range, so callers assert that the picture was read before they ask.
        const std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// Bit depth and colour type, from the header that every PNG starts with.
struct Header {
    int depth, colorType;
    friend bool operator==(const Header&, const Header&) = default;
};

Header headerOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // The signature takes 8 bytes, the chunk's length and type 8, width and height 8; depth and
    // colour type follow at 24 and 25. Zeros stay in place if the file is shorter.
    char bytes[26] = {};
    file.read(bytes, sizeof bytes);
    return {std::uint8_t(bytes[24]), std::uint8_t(bytes[25])};
}

// Decodes to plain RGB whatever the file holds. On failure `ok` stays false and `error` has
// libpng's message.
Picture readPng(const std::string& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        picture.error = image.message;
        return picture;
    }
    // The file itself holds a palette of the screen's 16 colours, 4 bits a pixel.
    EXPECT_EQ(image.format, PNG_FORMAT_RGB | PNG_FORMAT_FLAG_COLORMAP);
    EXPECT_EQ(image.colormap_entries, 16u);
    EXPECT_EQ(headerOf(path), (Header{4, PNG_COLOR_TYPE_PALETTE}));
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    // The size depends on the format chosen above, so it is computed after that.
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, as Picture::at expects.
    picture.ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    if (!picture.ok)
        picture.error = image.message;
    png_image_free(&image);
    return picture;
}

class Png : public testing_support::ScratchDirTest {};

TEST_F(Png, WritesEveryPixelInItsPaletteColour) {
    Framebuffer fb;
    // Sixteen bars of 40 pixels fill the 640 columns; both corners of a rectangle are inclusive,
    // so bar 1 covers columns 40 to 79.
    for (int c = 0; c < 16; ++c)
        fb.fillRect(c * 40, 0, c * 40 + 39, 479, std::uint8_t(c));
    std::string error;
    ASSERT_TRUE(platform::writePng(fb, 9, "screen.png", &error)) << error;

    const Picture p = readPng("screen.png");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 480);
    EXPECT_EQ(p.at(0, 0), kEgaPalette[9]); // index 0 shows the background colour
    EXPECT_EQ(p.at(39, 479), kEgaPalette[9]);
    for (int c = 1; c < 16; ++c)
        EXPECT_EQ(p.at(c * 40 + 20, 240), kEgaPalette[c]) << c;
    // A colour written out here, since the checks above compare only with the shared palette and
    // would not notice a wrong entry in it.
    EXPECT_EQ(p.at(4 * 40, 0), (Rgb{0xAA, 0x00, 0x00}));
}

TEST_F(Png, BackgroundShowsWithItsLowFourBits) {
    Framebuffer fb(2, 1);
    fb.set(1, 0, 4);
    // 57 is 0x39, whose low four bits are 9.
    ASSERT_TRUE(platform::writePng(fb, 57, "bk.png"));
    const Picture p = readPng("bk.png");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.at(0, 0), kEgaPalette[9]);
    EXPECT_EQ(p.at(1, 0), kEgaPalette[4]);
}

TEST_F(Png, CropWritesOnlyTheRectangleClippedToThePicture) {
    struct Case {
        int l, t, r, b;
        int width, height;
        int firstX, firstY; // picture coordinates of the PNG's pixel (0, 0)
    };
    // Edges are inclusive: 330 to 630 is 301 pixels. In the third case -100..9 by -100..4 is cut
    // to 0..9 by 0..4, hence 10 by 5, starting at the picture's (0, 0).
    const Case cases[] = {
        {330, 10, 630, 310, 301, 301, 330, 10},
        {5, 7, 5, 7, 1, 1, 5, 7},
        {-100, -100, 9, 4, 10, 5, 0, 0},
        {630, 470, 1000, 1000, 10, 10, 630, 470},
    };
    Framebuffer fb;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            fb.set(x, y, std::uint8_t((x + 3 * y) % 16));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "-" << c.r << "," << c.b);
        std::string error;
        ASSERT_TRUE(platform::writePng(fb, 1, "crop.png", c.l, c.t, c.r, c.b, &error)) << error;
        const Picture p = readPng("crop.png");
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(p.at(x, y), platform::displayColor(fb.at(c.firstX + x, c.firstY + y), 1))
                    << x << "," << y;
    }
}

TEST_F(Png, OffscreenPictureIsCroppedInScreenCoordinates) {
    Framebuffer fb(100, 100, 50, 50); // -50..49
    fb.fillRect(-50, -50, -41, -41, 14);
    ASSERT_TRUE(platform::writePng(fb, 0, "whole.png"));
    Picture p = readPng("whole.png");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.at(0, 0), kEgaPalette[14]);
    // The filled square spans -50..-41, ten pixels, so (10, 10) is the first point past its
    // corner.
    EXPECT_EQ(p.at(10, 10), kEgaPalette[0]);

    ASSERT_TRUE(platform::writePng(fb, 0, "part.png", -45, -45, -36, -36));
    p = readPng("part.png");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.width, 10);
    // The crop starts at -45, so its pixel 4 is -41, the last filled one, and pixel 5 is -40,
    // outside the square.
    EXPECT_EQ(p.at(4, 4), kEgaPalette[14]);
    EXPECT_EQ(p.at(5, 5), kEgaPalette[0]);
}

TEST_F(Png, FailuresAreReportedWithTheirReason) {
    Framebuffer fb(4, 4);
    struct Case {
        std::string path;
        int l, t, r, b;
        std::string reason;
    };
    // The third rectangle starts at column 4 of a picture whose last is 3; the fourth has its
    // right edge left of its left one.
    const Case cases[] = {
        {"missing/dir/x.png", 0, 0, 3, 3, "No such file or directory"},
        {".", 0, 0, 3, 3, "Is a directory"},
        {"outside.png", 4, 0, 10, 3, "outside the picture"},
        {"empty.png", 3, 3, 2, 2, "outside the picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(platform::writePng(fb, 0, c.path, c.l, c.t, c.r, c.b, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // "." is the scratch directory itself and exists whatever happens.
        if (c.path != ".") {
            EXPECT_FALSE(std::filesystem::exists(dir / c.path));
        }
    }
    EXPECT_FALSE(platform::writePng(fb, 0, "missing/x.png")); // no error text wanted
}

TEST_F(Png, AFullDiskIsAFailureAndLeavesTheDeviceAlone) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Framebuffer fb;
    std::string error;
    // This device can be opened, but writes to it fail for lack of space, so the failure comes
    // after the opening.
    EXPECT_FALSE(platform::writePng(fb, 0, "/dev/full", &error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(Png, AFileThatCannotBeFinishedIsRemoved) {
    testing_support::Tmpfs tiny(dir / "tiny", "size=4k");
    if (!tiny.mounted())
        GTEST_SKIP() << tiny.failure();
    Framebuffer fb;
    // A fixed seed gives the same pixels on each run.
    std::mt19937 random(866);
    // At 4 bits a pixel the picture is 640 * 480 / 2 = 153,600 bytes, far beyond the 4 KiB of the
    // file system, so the write must fail partway.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            fb.set(x, y, std::uint8_t(random() % 16)); // hardly compressible
    std::string error;
    EXPECT_FALSE(platform::writePng(fb, 0, (dir / "tiny" / "big.png").string(), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "tiny" / "big.png"));
}

// The bytes handed to a sink are those of the file; a sink that refuses ends the picture
// with its reason.
TEST_F(Png, EncodesIntoASinkAndStopsAtItsRefusal) {
    // An odd width: 33 pixels of 4 bits take 17 bytes a row, the last one half used.
    Framebuffer fb(33, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
            fb.set(x, y, std::uint8_t((x / 3 + y) % 16));
    std::vector<std::uint8_t> streamed;
    int calls = 0;
    ASSERT_TRUE(platform::writePng(fb, 9, [&](std::span<const std::uint8_t> bytes) {
        ++calls;
        streamed.insert(streamed.end(), bytes.begin(), bytes.end());
        return true;
    }));
    ASSERT_TRUE(platform::writePng(fb, 9, "file.png"));
    std::ifstream file("file.png", std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(streamed, written);

    // Refuses at each call of the complete run in turn, up to the very last, so a refusal is
    // tested at every stage of the encoding.
    for (int refuseAt = 1; refuseAt <= calls; ++refuseAt) {
        int call = 0;
        std::string error;
        EXPECT_FALSE(platform::writePng(
            fb, 9,
            [&](std::span<const std::uint8_t>) {
                // The reason in the error text comes from errno, so the sink sets it before it
                // refuses.
                errno = ENOSPC;
                // With refuseAt 3, calls 1 and 2 return true and the third returns false.
                return ++call < refuseAt;
            },
            &error));
        EXPECT_EQ(call, refuseAt) << "writes went on after a refusal";
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    }
}

} // namespace
