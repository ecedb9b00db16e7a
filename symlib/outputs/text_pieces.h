#pragma once
// Text made in pieces and handed to a file's sink as each piece fills, so that an output of
// gigabytes needs the memory of one piece, not of the whole text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/files/safe_file.h"

namespace symlib {

class TextPieces {
  public:
    // About this many bytes are handed over at a time.
    static constexpr std::size_t kPieceBytes = 1 << 16;

    explicit TextPieces(const ByteSink& sink) : sink_(sink) { text_.reserve(2 * kPieceBytes); }

    // Where the text is appended.
    std::string& text() { return text_; }
    // Hands the text over once it holds a piece; false once the sink has refused one, after
    // which nothing more is handed over.
    bool flushFull() { return text_.size() < kPieceBytes ? ok_ : flush(); }
    // Hands over whatever is left; false when the sink refused any of the text.
    bool finish() { return flush(); }

  private:
    bool flush() {
        if (ok_ && !text_.empty())
            ok_ = sink_({reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()});
        text_.clear();
        return ok_;
    }

    const ByteSink& sink_;
    std::string text_;
    bool ok_ = true;
};

// A sink that keeps the text in memory: for tests and fuzzers, and for outputs known to be
// small.
inline ByteSink appendingTo(std::string& out) {
    return [&out](std::span<const std::uint8_t> bytes) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    };
}

} // namespace symlib
