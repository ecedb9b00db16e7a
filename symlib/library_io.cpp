/*
 * Turns library bytes into an element list, and a list back into bytes. loadLibrary reads a file,
 * checks its size and hands the bytes to parseLibraryBytes, so a file that cannot be read ends as
 * Unreadable and one that does not parse as Damaged, with the parser's fault and offset.
 */
#include "symlib/library_io.h"

#include "CLIB/library_codec.h"
#include "CLIB/safe_file.h"

namespace symlib {

LoadResult parseLibraryBytes(std::span<const std::uint8_t> bytes, LoadedLibrary& out) {
    out = LoadedLibrary{};
    LibraryParse parse = parseLibrary(bytes, &out.leftovers);
    if (!parse.list)
        return {LoadError::Damaged, parse.fault, parse.faultOffset};
    out.list = std::move(parse.list);
    // These pointers are borrowed from the nodes of out.list and are good only as long as those
    // nodes are.
    for (CElement* e = out.list.get(); e != nullptr; e = e->next)
        out.elements.push_back(e);
    return {LoadError::None, {}, 0};
}

std::string readFailure(FileError error, const std::string& reason) {
    // A name that is not a regular file gives what it is instead: "cannot open: a FIFO".
    return (error == FileError::Read ? "cannot read: " : "cannot open: ") + reason;
}

LoadResult loadLibrary(const std::string& path, LoadedLibrary& out) {
    out = LoadedLibrary{};
    using library_format::kMaxFileBytes;
    // One byte above the limit: a file of exactly kMaxFileBytes passes, and a longer one shows by
    // its size.
    FileContents file = readWholeFile(path, kMaxFileBytes + 1);
    if (file.error != FileError::None)
        return {LoadError::Unreadable, readFailure(file.error, file.reason), 0};
    if (file.bytes.size() > kMaxFileBytes)
        return {LoadError::Unreadable,
                "larger than " + std::to_string(kMaxFileBytes) +
                    " bytes, the largest library the format can describe",
                0};
    return parseLibraryBytes(file.bytes, out);
}

std::vector<std::uint8_t> encodeStoredLibrary(const CElement* first) {
    std::size_t records = 0;
    for (const CElement* e = first; e != nullptr; e = e->next)
        ++records;
    // encodeLibrary gets the count less one, so three records pass 2; an empty list would pass -1
    // and gives no bytes instead.
    return records == 0 ? std::vector<std::uint8_t>{} : encodeLibrary(int(records) - 1, first);
}

} // namespace symlib
