// Build tool: brings a PNG picture to SIZE x SIZE, centred: a smaller one widened by its own
// edge pixels repeated outwards, a larger one cut at its margins, so that a symbol drawn at a
// whole grid step fills an icon of a standard size.
//     pad_icon IN.png SIZE OUT.png
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: pad_icon IN.png SIZE OUT.png\n");
        return 2;
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1])) {
        std::fprintf(stderr, "pad_icon: %s: %s\n", argv[1], in.message);
        return 1;
    }
    in.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "pad_icon: %s: %s\n", argv[1], in.message);
        return 1;
    }
    const int size = std::atoi(argv[2]);
    const int w = int(in.width), h = int(in.height);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "pad_icon: %s is no icon size\n", argv[2]);
        return 2;
    }
    const int left = (size - w) / 2, top = (size - h) / 2;
    std::vector<png_byte> out(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int sx = std::min(std::max(x - left, 0), w - 1);
            const int sy = std::min(std::max(y - top, 0), h - 1);
            for (int c = 0; c < 4; ++c)
                out[(std::size_t(y) * size + x) * 4 + c] =
                    pixels[(std::size_t(sy) * w + sx) * 4 + c];
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[3], 0, out.data(), 0, nullptr)) {
        std::fprintf(stderr, "pad_icon: %s: %s\n", argv[3], image.message);
        return 1;
    }
    return 0;
}
