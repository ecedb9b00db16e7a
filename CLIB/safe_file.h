#pragma once
// Whole-file reads and writes that never leave a half-written file behind. Paths are the
// file system's own (UTF-8), relative ones taken from the current directory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class FileError {
    None,
    CannotOpen, // the file is missing or unreadable
    NotRegular, // a directory, device, FIFO or socket: nothing a whole file can be read from
    Read,       // it opened but reading failed
    Create,     // the new file could not be created (directory missing or not writable, ...)
    Write,      // writing, flushing, syncing or renaming it into place failed
};

struct FileResult {
    FileError error;
    std::string reason; // the system's text for the errno that caused the error
};

struct FileContents {
    FileError error;
    std::string reason;
    std::vector<std::uint8_t> bytes;
};

// The first maxBytes bytes of the file (all of it when shorter). The limit keeps a device
// that never ends (/dev/zero) from filling memory. A pipe with no writer reads as empty
// instead of waiting for one.
FileContents readWholeFile(const std::string& path, std::size_t maxBytes);

// Replaces the file at `path` with `bytes`, so that it holds either its old contents or all
// of the new ones, never part. The bytes go to a new temporary file beside the target
// (created exclusively), every write is checked, the file is flushed, synced (unless `sync`
// is false, for benchmarks) and renamed over the target, keeping the target's permission
// bits. A symbolic link is followed to its final target, which is replaced and the link
// kept. A target that exists and is not a regular file (a device, a pipe) is written in
// place. An existing file the user may not write is refused, as the system's open would.
// On failure the temporary file is removed and the target left as it was.
FileResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                               bool sync = true);
