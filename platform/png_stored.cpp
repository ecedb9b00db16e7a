// The PNG writer of the web build, where no libpng is at hand: the same picture as the
// desktop's (16 colours, 4 bits a pixel, no row filter), its image data in deflate's stored
// blocks. The files are larger than compressed ones, and decode to the same pixels.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/framebuffer.h"

namespace platform {

namespace {

constexpr int kBitDepth = 4;
constexpr int kColourTypePalette = 3;
constexpr int kPaletteSize = 16;
// The most a stored block holds; each block of image data is one IDAT chunk.
constexpr std::size_t kStoredBlock = 65535;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// zlib's running check of the uncompressed bytes.
struct Adler32 {
    std::uint32_t a = 1, b = 0;
    void add(const std::uint8_t* data, std::size_t size) {
        // 5552 bytes is the most that cannot overflow b before the reduction.
        while (size > 0) {
            const std::size_t n = std::min<std::size_t>(size, 5552);
            for (std::size_t i = 0; i < n; ++i) {
                a += data[i];
                b += a;
            }
            a %= 65521;
            b %= 65521;
            data += n;
            size -= n;
        }
    }
    std::uint32_t value() const { return b << 16 | a; }
};

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                           std::uint8_t(v)});
}

// Gathers the file's bytes and hands them to the sink a chunk at a time.
class PngWriter {
  public:
    explicit PngWriter(const PngSink& sink) : sink_(&sink) {}

    bool signature() {
        static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        return (*sink_)(kSignature);
    }

    bool chunk(const char type[4], std::span<const std::uint8_t> data) {
        buffer_.clear();
        putBigEndian(buffer_, std::uint32_t(data.size()));
        buffer_.insert(buffer_.end(), type, type + 4);
        buffer_.insert(buffer_.end(), data.begin(), data.end());
        putBigEndian(buffer_, crc32(0, buffer_.data() + 4, buffer_.size() - 4));
        return (*sink_)(buffer_);
    }

  private:
    const PngSink* sink_;
    std::vector<std::uint8_t> buffer_;
};

// One row of (l..r, y) after its filter byte (none), two pixels a byte, the left one high.
void packRow(const Framebuffer& fb, int l, int r, int y, std::vector<std::uint8_t>& out) {
    const std::uint8_t* row =
        fb.pixels().data() + std::size_t(y - fb.minY()) * fb.width() + std::size_t(l - fb.minX());
    const int width = r - l + 1;
    out.push_back(0);
    for (int x = 0; x + 1 < width; x += 2)
        out.push_back(std::uint8_t((row[x] & 15) << 4 | (row[x + 1] & 15)));
    if (width % 2 != 0)
        out.push_back(std::uint8_t((row[width - 1] & 15) << 4));
}

bool fail(std::string* error, std::string reason) {
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

} // namespace

bool writePng(const Framebuffer& fb, int bkcolor, int l, int t, int r, int b, const PngSink& sink,
              std::string* error) {
    l = std::max(l, fb.minX());
    t = std::max(t, fb.minY());
    r = std::min(r, fb.maxX());
    b = std::min(b, fb.maxY());
    if (l > r || t > b)
        return fail(error, "the rectangle to write lies outside the picture");

    PngWriter png(sink);
    std::vector<std::uint8_t> header;
    putBigEndian(header, std::uint32_t(r - l + 1));
    putBigEndian(header, std::uint32_t(b - t + 1));
    header.insert(header.end(), {kBitDepth, kColourTypePalette, 0, 0, 0});
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < kPaletteSize; ++i) {
        const Rgb c = displayColor(std::uint8_t(i), bkcolor);
        palette.insert(palette.end(), {c.r, c.g, c.b});
    }
    bool ok = png.signature() && png.chunk("IHDR", header) && png.chunk("PLTE", palette);

    // The zlib stream: its header (deflate, 32 KB window, no dictionary), the rows in stored
    // blocks, the check. Rows are packed into `pending` and cut into blocks as they fill.
    std::vector<std::uint8_t> pending = {0x78, 0x01}, block;
    Adler32 check;
    std::size_t stored = 0; // bytes of `pending` already in blocks (the header's two)
    pending.reserve(kStoredBlock + 1024);
    auto emitBlock = [&](std::size_t size, bool last) {
        block.assign(pending.begin(), pending.begin() + std::ptrdiff_t(stored));
        block.insert(block.end(), {std::uint8_t(last ? 1 : 0), std::uint8_t(size),
                                   std::uint8_t(size >> 8), std::uint8_t(~size),
                                   std::uint8_t(~size >> 8)});
        const auto data = pending.begin() + std::ptrdiff_t(stored);
        block.insert(block.end(), data, data + std::ptrdiff_t(size));
        check.add(pending.data() + stored, size);
        pending.erase(pending.begin(), data + std::ptrdiff_t(size));
        stored = 0;
        if (last)
            putBigEndian(block, check.value());
        return png.chunk("IDAT", block);
    };
    stored = 2;
    for (int y = t; ok && y <= b; ++y) {
        packRow(fb, l, r, y, pending);
        while (ok && pending.size() - stored >= kStoredBlock)
            ok = emitBlock(kStoredBlock, false);
    }
    ok = ok && emitBlock(pending.size() - stored, true) && png.chunk("IEND", {});
    if (!ok)
        return fail(error, std::strerror(errno != 0 ? errno : EIO));
    return true;
}

} // namespace platform
