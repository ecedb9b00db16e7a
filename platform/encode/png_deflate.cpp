// The PNG writer of the web build, where no libpng is at hand: the same picture as the
// desktop's (16 colours, 4 bits a pixel, no row filter), its image data compressed by a
// small deflate of its own: blocks of Huffman codes made for the block's own symbols, whose
// repeats are the longest of a run of one byte, a stretch equal to the row above, and the
// last place the next three bytes were seen. The pictures are flat colour and grids, which
// this finds nearly all of: the files are about the size of libpng's, and decode to the same
// pixels.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <queue>
#include <utility>
#include <vector>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "platform/encode/png_rows.h"

namespace platform {

namespace {

constexpr int kColourTypePalette = 3;
// Image data is handed on in IDAT chunks of about this size.
constexpr std::size_t kChunkBytes = 64 * 1024;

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
    explicit PngWriter(const ByteSink& sink) : sink_(&sink) {}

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
    const ByteSink* sink_;
    std::vector<std::uint8_t> buffer_;
};

// Deflate's bits, least significant first, into `out`.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(std::uint32_t value, int bits) {
        buffer_ |= std::uint64_t(value) << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_.push_back(std::uint8_t(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    // A Huffman code, which deflate stores from its most significant bit.
    void code(std::uint32_t value, int bits) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < bits; ++i)
            reversed |= ((value >> i) & 1) << (bits - 1 - i);
        put(reversed, bits);
    }
    void flush() {
        if (count_ > 0)
            put(0, 8 - count_);
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

constexpr int kMinMatch = 3, kMaxMatch = 258, kMaxDistance = 32768;
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kLiteralSymbols = 286, kDistanceSymbols = 30, kLengthSymbols = 19;
constexpr int kEndOfBlock = 256;

// One symbol of a block: a literal byte or the end (symbol < 257), or a copy of `length`
// bytes from `distance` back.
struct Symbol {
    std::uint16_t length = 0; // 0: the literal `value`
    std::uint16_t value = 0;  // the byte, or the distance
};

int lengthCode(int length) {
    int l = int(kLengthBase.size()) - 1;
    while (kLengthBase[std::size_t(l)] > length)
        --l;
    return l;
}

int distanceCode(int distance) {
    int d = int(kDistanceBase.size()) - 1;
    while (kDistanceBase[std::size_t(d)] > distance)
        --d;
    return d;
}

// The lengths of a Huffman code for symbols of these frequencies, none longer than
// `limit` bits (halving the frequencies until it fits); 0 for a symbol never used. A code
// of one symbol gets a second, so that every code is a whole tree.
std::vector<int> codeLengths(std::vector<std::uint32_t> frequency, int limit) {
    const std::size_t n = frequency.size();
    std::vector<int> lengths(n, 0);
    std::vector<std::size_t> used;
    for (std::size_t i = 0; i < n; ++i)
        if (frequency[i] > 0)
            used.push_back(i);
    if (used.size() < 2) {
        const std::size_t one = used.empty() ? 0 : used[0], other = one == 0 ? 1 : 0;
        lengths[one] = lengths[other] = 1;
        return lengths;
    }
    for (;;) {
        // The tree: leaves 0..n-1, inner nodes after them; parent of each.
        using Node = std::pair<std::uint64_t, int>;
        std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
        std::vector<int> parent(2 * n, -1);
        for (std::size_t i = 0; i < n; ++i)
            if (frequency[i] > 0)
                queue.push({frequency[i], int(i)});
        int next = int(n);
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[std::size_t(a.second)] = parent[std::size_t(b.second)] = next;
            queue.push({a.first + b.first, next++});
        }
        int longest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (frequency[i] == 0) {
                lengths[i] = 0;
                continue;
            }
            int depth = 0;
            for (int p = parent[i]; p >= 0; p = parent[std::size_t(p)])
                ++depth;
            lengths[i] = depth;
            longest = std::max(longest, depth);
        }
        if (longest <= limit)
            return lengths;
        for (std::uint32_t& f : frequency)
            if (f > 0)
                f = f / 2 + 1;
    }
}

// The canonical codes of these lengths, as deflate assigns them.
std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    std::array<std::uint32_t, 16> count{}, next{};
    for (int l : lengths)
        if (l > 0)
            ++count[std::size_t(l)];
    std::uint32_t code = 0;
    for (std::size_t bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] > 0)
            codes[i] = next[std::size_t(lengths[i])]++;
    return codes;
}

// One block of `symbols` with codes made for them: its header, its symbols, its end.
void putBlock(BitWriter& bits, const std::vector<Symbol>& symbols, bool last) {
    std::vector<std::uint32_t> literalCount(kLiteralSymbols, 0), distanceCount(kDistanceSymbols, 0);
    for (const Symbol& s : symbols) {
        if (s.length == 0) {
            ++literalCount[s.value];
        } else {
            ++literalCount[std::size_t(257 + lengthCode(s.length))];
            ++distanceCount[std::size_t(distanceCode(s.value))];
        }
    }
    literalCount[kEndOfBlock] = 1;
    const std::vector<int> literalLengths = codeLengths(literalCount, 15);
    const std::vector<int> distanceLengths = codeLengths(distanceCount, 15);
    int literals = kLiteralSymbols, distances = kDistanceSymbols;
    while (literals > 257 && literalLengths[std::size_t(literals - 1)] == 0)
        --literals;
    while (distances > 1 && distanceLengths[std::size_t(distances - 1)] == 0)
        --distances;

    // Both lists of lengths in one, run-length coded: 16 repeats the last 3-6 times, 17 and
    // 18 are 3-10 and 11-138 zeros.
    std::vector<int> all(literalLengths.begin(), literalLengths.begin() + literals);
    all.insert(all.end(), distanceLengths.begin(), distanceLengths.begin() + distances);
    std::vector<std::pair<int, int>> runs; // symbol, extra value
    for (std::size_t i = 0; i < all.size();) {
        std::size_t same = 1;
        while (i + same < all.size() && all[i + same] == all[i])
            ++same;
        if (all[i] == 0 && same >= 3) {
            const int n = int(std::min<std::size_t>(same, 138));
            runs.push_back(n >= 11 ? std::pair{18, n - 11} : std::pair{17, n - 3});
            i += std::size_t(n);
        } else if (all[i] != 0 && same >= 4) {
            runs.push_back({all[i], 0});
            const int n = int(std::min<std::size_t>(same - 1, 6));
            runs.push_back({16, n - 3});
            i += std::size_t(n) + 1;
        } else {
            runs.push_back({all[i], 0});
            ++i;
        }
    }
    std::vector<std::uint32_t> lengthCount(kLengthSymbols, 0);
    for (const auto& [symbol, extra] : runs)
        ++lengthCount[std::size_t(symbol)];
    const std::vector<int> lengthLengths = codeLengths(lengthCount, 7);
    static constexpr std::array<int, kLengthSymbols> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    int sent = kLengthSymbols;
    while (sent > 4 && lengthLengths[std::size_t(kOrder[std::size_t(sent - 1)])] == 0)
        --sent;

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2); // codes of its own
    bits.put(std::uint32_t(literals - 257), 5);
    bits.put(std::uint32_t(distances - 1), 5);
    bits.put(std::uint32_t(sent - 4), 4);
    for (int i = 0; i < sent; ++i)
        bits.put(std::uint32_t(lengthLengths[std::size_t(kOrder[std::size_t(i)])]), 3);
    const std::vector<std::uint32_t> lengthCodes = canonicalCodes(lengthLengths);
    for (const auto& [symbol, extra] : runs) {
        bits.code(lengthCodes[std::size_t(symbol)], lengthLengths[std::size_t(symbol)]);
        if (symbol == 16)
            bits.put(std::uint32_t(extra), 2);
        else if (symbol == 17)
            bits.put(std::uint32_t(extra), 3);
        else if (symbol == 18)
            bits.put(std::uint32_t(extra), 7);
    }

    const std::vector<std::uint32_t> literalCodes = canonicalCodes(literalLengths);
    const std::vector<std::uint32_t> distanceCodes = canonicalCodes(distanceLengths);
    const auto literal = [&](std::size_t symbol) {
        bits.code(literalCodes[symbol], literalLengths[symbol]);
    };
    for (const Symbol& s : symbols) {
        if (s.length == 0) {
            literal(s.value);
            continue;
        }
        const int l = lengthCode(s.length), d = distanceCode(s.value);
        literal(std::size_t(257 + l));
        bits.put(std::uint32_t(s.length - kLengthBase[std::size_t(l)]),
                 kLengthExtra[std::size_t(l)]);
        bits.code(distanceCodes[std::size_t(d)], distanceLengths[std::size_t(d)]);
        bits.put(std::uint32_t(s.value - kDistanceBase[std::size_t(d)]),
                 kDistanceExtra[std::size_t(d)]);
    }
    literal(kEndOfBlock);
}

// The longest run from `at` (up to `end`) that repeats the bytes `distance` before it.
int matchLength(const std::uint8_t* at, const std::uint8_t* end, std::size_t distance) {
    const int most = int(std::min<std::ptrdiff_t>(end - at, kMaxMatch));
    int n = 0;
    while (n < most && at[n] == at[n - std::ptrdiff_t(distance)])
        ++n;
    return n;
}

bool fail(std::string* error, std::string reason) {
    if (error != nullptr)
        *error = std::move(reason);
    return false;
}

} // namespace

bool writePng(const Framebuffer& fb, int bkcolor, int l, int t, int r, int b, const ByteSink& sink,
              std::string* error) {
    if (!clipToPicture(fb, l, t, r, b))
        return fail(error, "the rectangle to write lies outside the picture");

    PngWriter png(sink);
    std::vector<std::uint8_t> header;
    putBigEndian(header, std::uint32_t(r - l + 1));
    putBigEndian(header, std::uint32_t(b - t + 1));
    header.insert(header.end(), {kPngBitDepth, kColourTypePalette, 0, 0, 0});
    std::vector<std::uint8_t> palette;
    for (const Rgb& c : pngPalette(bkcolor))
        palette.insert(palette.end(), {c.r, c.g, c.b});
    bool ok = png.signature() && png.chunk("IHDR", header) && png.chunk("PLTE", palette);

    // The rows after their filter bytes (none), whole, for the matches to reach back into.
    const std::size_t rowBytes = std::size_t(r - l + 2) / 2 + 1;
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(b - t + 1));
    for (int y = t; y <= b; ++y) {
        std::uint8_t* row = raw.data() + rowBytes * std::size_t(y - t);
        row[0] = 0;
        packPngRow(fb, l, r, y, row + 1);
    }
    Adler32 check;
    check.add(raw.data(), raw.size());

    // The zlib stream: its header (deflate, 32 KB window), the blocks, the check.
    std::vector<std::uint8_t> data = {0x78, 0x01};
    BitWriter bits(data);
    constexpr std::size_t kBlockSymbols = 1 << 15;
    std::vector<Symbol> block;
    block.reserve(kBlockSymbols);
    // Where each hash of three bytes was last seen.
    constexpr int kHashBits = 15;
    std::vector<std::int32_t> seen(std::size_t(1) << kHashBits, -1);
    const auto hashAt = [&raw](std::size_t i) {
        const std::uint32_t bytes = std::uint32_t(raw[i]) << 16 | raw[i + 1] << 8 | raw[i + 2];
        return std::size_t((bytes * 2654435761u) >> (32 - kHashBits));
    };
    const std::uint8_t* end = raw.data() + raw.size();
    for (std::size_t i = 0; ok && i < raw.size();) {
        int length = 0;
        std::size_t distance = 0;
        const auto consider = [&](std::size_t back) {
            if (back == 0 || back > i || back > std::size_t(kMaxDistance))
                return;
            const int n = matchLength(raw.data() + i, end, back);
            if (n > length) {
                length = n;
                distance = back;
            }
        };
        consider(1);
        consider(rowBytes);
        if (i + 2 < raw.size() && seen[hashAt(i)] >= 0)
            consider(i - std::size_t(seen[hashAt(i)]));
        if (length < kMinMatch) {
            block.push_back({0, raw[i]});
            length = 1;
        } else {
            block.push_back({std::uint16_t(length), std::uint16_t(distance)});
        }
        for (const std::size_t next = i + std::size_t(length); i < next; ++i)
            if (i + 2 < raw.size())
                seen[hashAt(i)] = std::int32_t(i);
        if (block.size() >= kBlockSymbols && i < raw.size()) {
            putBlock(bits, block, false);
            block.clear();
        }
        if (data.size() >= kChunkBytes) {
            ok = png.chunk("IDAT", data);
            data.clear();
        }
    }
    putBlock(bits, block, true);
    bits.flush();
    putBigEndian(data, check.value());
    ok = ok && png.chunk("IDAT", data) && png.chunk("IEND", {});
    if (!ok)
        return fail(error, std::strerror(errno != 0 ? errno : EIO));
    return true;
}

} // namespace platform
