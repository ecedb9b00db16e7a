#include "CLIB/format/library_load.h"

#include <cstdint>
#include <new>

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

} // namespace

LibraryLoad loadLibraryFile(const std::string& path, LibraryLeftovers* leftovers) {
    // Bytes past the last record are allowed, but a file larger than the largest library
    // cannot be one whatever it holds, and its size alone says so.
    const std::uint64_t largest = std::uint64_t(library_format::kMaxFileBytes);
    FileContents file = readBoundedFile(path, largest);
    if (!file.ok()) {
        LibraryLoad load = refused(verdictOf(file), std::move(file.reason));
        load.directory = file.directory;
        return load;
    }
    try {
        LibraryParse parse = parseLibrary(file.bytes, leftovers);
        if (parse.noMemory)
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
