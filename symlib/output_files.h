#pragma once
// Output files written the way the editor saves its libraries: each to a new file beside
// its target, made durable, then renamed over it, so that a reader finds either the old
// file or all of the new one, never part of it. Many files (a picture per element) are
// made durable together, one flush of the file system for a batch instead of one per file:
// that is what makes rendering a large library take seconds rather than minutes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/framebuffer.h"

namespace symlib {

// Files staged under temporary names and not yet renamed into place. Those still staged
// when it goes are removed, their targets untouched.
struct OutputBatch {
    std::vector<std::pair<std::string, std::string>> staged; // temporary name, target
    OutputBatch() = default;
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();
};

// Staged files are put in place once this many are waiting.
inline constexpr std::size_t kOutputBatchSize = 256;

// What went wrong, and with which file; an empty reason is success.
struct OutputResult {
    std::string file;
    std::string reason; // "cannot create: Permission denied"
    bool ok() const { return reason.empty(); }
};

// Stages `fb` as a PNG (index 0 showing `bkcolor`) or `bytes` for `path`, committing the
// batch when it is full (a failed commit names the first file that did not reach its place).
OutputResult stagePicture(OutputBatch& batch, const std::string& path,
                          const platform::Framebuffer& fb, int bkcolor);
OutputResult stageFile(OutputBatch& batch, const std::string& path,
                       std::span<const std::uint8_t> bytes);
// Makes every staged file durable and renames it over its target. The targets of one
// batch share a directory.
OutputResult commitOutputs(OutputBatch& batch);

// A single picture, staged and committed at once.
OutputResult writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                              int bkcolor);

} // namespace symlib
