/*
 * Writes a rectangle of the framebuffer as an RGB PNG through libpng's simplified API. The
 * rectangle is clipped and its pixels converted in memory before the file is opened, so an empty
 * rectangle leaves an existing file untouched. Later failures gather in one reason, reported after
 * the file is closed.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
#include <sys/stat.h>

#include "platform/framebuffer.h"

namespace platform {

namespace {

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// reason.
bool fail(std::string* error, std::string reason) {
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

} // namespace

bool writePng(const Framebuffer& fb, int bkcolor, const std::string& path, int l, int t, int r,
              int b, std::string* error) {
    l = std::max(l, fb.minX());
    t = std::max(t, fb.minY());
    r = std::min(r, fb.maxX());
    b = std::min(b, fb.maxY());
    if (l > r || t > b)
        return fail(error, path + ": the rectangle to write lies outside the picture");

    // Both edges are included: l = 0 and r = 639 give 640.
    const int width = r - l + 1;
    const int height = b - t + 1;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(width) * std::size_t(height) * 3);
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            const Rgb c = displayColor(fb.at(x, y), bkcolor);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return fail(error, path + ": " + std::strerror(errno));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // Row stride 0 means packed rows, width * 3 bytes each, as the loop above laid them.
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    // Asked while the file is open, since fclose ends the descriptor.
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    std::string reason = encoded ? std::string() : std::string(image.message);
    png_image_free(&image);
    // A full disk shows only when the buffered bytes go out.
    if (encoded && (std::fflush(file) != 0 || std::ferror(file) != 0))
        reason = std::strerror(errno);
    // Closes after a failure too, but keeps the earlier reason.
    if (std::fclose(file) != 0 && reason.empty())
        reason = std::strerror(errno);
    if (!reason.empty()) {
        // A half-written picture is worse than none; a device written to stays.
        if (regular)
            std::remove(path.c_str());
        return fail(error, path + ": " + reason);
    }
    return true;
}

} // namespace platform
