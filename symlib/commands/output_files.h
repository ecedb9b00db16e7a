#pragma once
// symlib's outputs, written by the editor's own writer (platform/files/safe_file.h): each file
// whole or not at all, links followed, modes kept, and the pictures of a render made durable
// together in one batch.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "platform/draw/framebuffer.h"
#include "platform/files/safe_file.h"

namespace symlib {

// What went wrong, and with which file; an empty reason is success.
struct OutputResult {
    std::string file;
    std::string reason; // "cannot create: Permission denied"
    bool ok() const { return reason.empty(); }
};

// The reason shown for a failed write: "cannot create: ..." or "cannot write: ...".
std::string failureText(const FileResult& result);

// Opens the batch's folder, refused while another batch writes into it.
OutputResult beginOutputs(FileBatch& batch);
// The folder of a command that writes a file per element: made when missing (a link to
// nothing is refused, naming where it leads), then opened as beginOutputs opens it.
OutputResult beginOutputFolder(FileBatch& batch);
// Stages `fb` as a PNG (index 0 showing `bkcolor`) or `bytes` for `path` in the batch.
OutputResult stagePicture(FileBatch& batch, const std::string& path,
                          const platform::Framebuffer& fb, int bkcolor);
OutputResult stageOutput(FileBatch& batch, const std::string& path,
                         std::span<const std::uint8_t> bytes);
OutputResult stageOutput(FileBatch& batch, const std::string& path, const ByteSource& source);
// Refuses a path that names no file ("", "out/", ".", ".."), as a file's writer does, for
// outputs whose names are made from it.
OutputResult refuseNoFileName(const std::string& path);
// Puts every staged file in place, or none of them.
OutputResult commitOutputs(FileBatch& batch);

// Says on `err` what went wrong with `file`: "symlib: FILE: WHAT".
void report(std::ostream& err, const std::string& file, const std::string& what);
// The bytes of a text made in memory, as a command writes them.
std::span<const std::uint8_t> bytesOf(const std::string& text);

// A single file or picture, written at once.
OutputResult writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);
// A file made in pieces as `source` hands them over.
OutputResult writeOutput(const std::string& path, const ByteSource& source);
OutputResult writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                              int bkcolor);

} // namespace symlib
