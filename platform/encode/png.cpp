#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "platform/encode/png_rows.h"

namespace platform {

namespace {

// zlib's level, by measurement on the 89 x 99 picture of a full element: levels 1 to 3 take
// the same 14 us (libpng's and zlib's set-up dominate), level 3 making the smallest file of
// them (455 bytes against 529); from level 4 on zlib's slower search takes 20 us and more
// for a few bytes less (level 6: 30 us, 422 bytes). Row filters only lengthen these
// pictures of flat colour, and cost time.
constexpr int kCompressionLevel = 3;

bool fail(std::string* error, std::string reason) {
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

// libpng hands over a file in many small pieces (each chunk's length, type, data and
// check apart); they are gathered and passed on this many at a time, so that a small
// picture is one write.
constexpr std::size_t kSinkBuffer = 64 * 1024;

// What the callbacks of one encoding share with it.
struct Encoding {
    const ByteSink* sink;
    int sinkError = 0; // errno of a write the sink refused
    std::string message;
    std::vector<std::uint8_t> pending;

    bool flush() {
        if (pending.empty())
            return true;
        errno = 0;
        if (!(*sink)(pending)) {
            sinkError = errno != 0 ? errno : EIO;
            return false;
        }
        pending.clear();
        return true;
    }
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
    encoding->pending.insert(encoding->pending.end(), data, data + length);
    if (encoding->pending.size() >= kSinkBuffer && !encoding->flush())
        png_error(png, "write failed");
}

void flushNothing(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<Encoding*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here, so nothing in this frame may need its
// destructor run: the row buffer and the structures belong to the caller.
bool encode(png_structp png, png_infop info, const Framebuffer& fb, int bkcolor, int l, int t,
            int r, int b, png_bytep row) {
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_color palette[kPngPaletteSize];
    const std::array<Rgb, kPngPaletteSize> colours = pngPalette(bkcolor);
    for (int i = 0; i < kPngPaletteSize; ++i)
        palette[i] = png_color{colours[i].r, colours[i].g, colours[i].b};
    png_set_IHDR(png, info, png_uint_32(r - l + 1), png_uint_32(b - t + 1), kPngBitDepth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, kPngPaletteSize);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kCompressionLevel);
    png_write_info(png, info);
    for (int y = t; y <= b; ++y) {
        packPngRow(fb, l, r, y, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool writePng(const Framebuffer& fb, int bkcolor, int l, int t, int r, int b, const ByteSink& sink,
              std::string* error) {
    if (!clipToPicture(fb, l, t, r, b))
        return fail(error, "the rectangle to write lies outside the picture");

    Encoding encoding{&sink, 0, {}, {}};
    encoding.pending.reserve(4096); // a picture of a symbol fits
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
    if (png == nullptr)
        return fail(error, std::strerror(ENOMEM));
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(std::size_t(r - l + 2) / 2);
    png_set_write_fn(png, &encoding, writeBytes, flushNothing);
    const bool encoded = info != nullptr && encode(png, info, fb, bkcolor, l, t, r, b, row.data());
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (encoded && encoding.flush())
        return true;
    if (encoding.sinkError != 0)
        return fail(error, std::strerror(encoding.sinkError));
    return fail(error, encoding.message.empty() ? std::strerror(ENOMEM) : encoding.message);
}

bool writePng(const Framebuffer& fb, int bkcolor, const std::string& path, int l, int t, int r,
              int b, std::string* error) {
    if (l > r || t > b || std::max(l, fb.minX()) > std::min(r, fb.maxX()) ||
        std::max(t, fb.minY()) > std::min(b, fb.maxY()))
        return fail(error, path + ": the rectangle to write lies outside the picture");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return fail(error, path + ": " + std::strerror(errno));
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const ByteSink toFile = [fd](std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes = bytes.subspan(std::size_t(n));
        }
        return true;
    };
    std::string reason;
    const bool written = writePng(fb, bkcolor, l, t, r, b, toFile, &reason);
    if (::close(fd) != 0 && written)
        reason = std::strerror(errno);
    if (!reason.empty()) {
        // A half-written picture is worse than none; a device written to stays.
        if (regular)
            ::unlink(path.c_str());
        return fail(error, path + ": " + reason);
    }
    return true;
}

RgbaPicture decodePng(std::span<const std::uint8_t> bytes) {
    constexpr png_uint_32 kLargestSide = 1024;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    if (image.width == 0 || image.height == 0 || image.width > kLargestSide ||
        image.height > kLargestSide) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture{int(image.width), int(image.height), {}};
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

} // namespace platform
