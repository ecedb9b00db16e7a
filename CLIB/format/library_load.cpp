#include "CLIB/format/library_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/files/safe_file.h"

namespace {

LibraryLoad refused(LibraryVerdict verdict, std::string reason) {
    return LibraryLoad{verdict, std::move(reason), LibraryParse{ElementList{}, -1, 0, {}}};
}

LibraryVerdict verdictOf(const FileContents& file) {
    switch (file.error) {
    case FileError::None:
        return LibraryVerdict::Loaded;
    case FileError::NotRegular:
        return file.directory ? LibraryVerdict::Missing : LibraryVerdict::NotRegular;
    case FileError::Read:
        return LibraryVerdict::ReadFailed;
    case FileError::TooLarge:
        return LibraryVerdict::TooLarge;
    case FileError::NoMemory:
        return LibraryVerdict::NoMemory;
    default:
        return LibraryVerdict::Missing;
    }
}

// The piece of the file the parse is at: the bytes from `start`, read as they are asked
// for, those before the record asked for dropped, so that no more than a record and a read
// are held whatever the file's size.
struct Window {
    const FileReader& file;
    std::unique_ptr<std::uint8_t[]> bytes; // `capacity` of them, `held` read
    std::size_t capacity = 0, held = 0;
    std::size_t start = 0;
    int readError = 0; // why reading failed, when it did
    bool noMemory = false;

    std::span<const std::uint8_t> at(std::size_t pos, std::size_t n) {
        // Positions only grow: what lies before `pos` is not asked for again.
        std::size_t kept = 0;
        if (pos >= start && pos - start < held) {
            kept = held - (pos - start);
            std::memmove(bytes.get(), bytes.get() + (pos - start), kept);
        }
        start = pos;
        held = kept;
        if (held >= n)
            return {bytes.get(), held};
        const std::size_t wanted = std::max(n, kReadAhead);
        if (wanted > capacity) {
            std::unique_ptr<std::uint8_t[]> larger(new (std::nothrow) std::uint8_t[wanted]);
            if (larger == nullptr) {
                noMemory = true;
                return {};
            }
            if (held > 0)
                std::memcpy(larger.get(), bytes.get(), held);
            bytes = std::move(larger);
            capacity = wanted;
        }
        const std::int64_t got = readFileAt(
            file, pos + held, std::span<std::uint8_t>(bytes.get() + held, capacity - held));
        if (got < 0) {
            readError = errno;
            return {};
        }
        held += std::size_t(got);
        return {bytes.get(), held};
    }
    // What is read at once: the parse asks a record at a time, most of them tens of bytes.
    static constexpr std::size_t kReadAhead = 256 * 1024;
};

} // namespace

LibraryLoad loadLibraryFile(const std::string& path, LibraryLeftovers* leftovers) {
    // Bytes past the last record are allowed, but a file larger than the largest library
    // cannot be one whatever it holds, and its size alone says so. The rest is read in
    // pieces as the records are found good: a damaged or foreign file costs a piece of
    // memory whatever its size, and is read no further than its first fault.
    FileReader reader;
    FileContents opened = openFileReader(path, reader);
    if (!opened.ok()) {
        LibraryLoad load = refused(verdictOf(opened), std::move(opened.reason));
        load.directory = opened.directory;
        return load;
    }
    if (reader.size > library_format::kMaxFileBytes)
        return refused(LibraryVerdict::TooLarge, std::strerror(EFBIG));
    try {
        Window window{reader, {}};
        const LibraryPieces pieces = [&window](std::size_t pos, std::size_t n) {
            return window.at(pos, n);
        };
        LibraryParse parse = parseLibraryPieces(pieces, reader.size, leftovers);
        if (window.readError != 0)
            return refused(LibraryVerdict::ReadFailed, std::strerror(window.readError));
        if (parse.noMemory || window.noMemory)
            return refused(LibraryVerdict::NoMemory, std::move(parse.fault));
        if (!parse.ok()) {
            std::string fault = parse.fault;
            return LibraryLoad{LibraryVerdict::Damaged, std::move(fault), std::move(parse)};
        }
        return LibraryLoad{LibraryVerdict::Loaded, {}, std::move(parse)};
    } catch (const std::bad_alloc&) {
        // Whatever the parse had made went with it.
        return refused(LibraryVerdict::NoMemory, {});
    }
}
