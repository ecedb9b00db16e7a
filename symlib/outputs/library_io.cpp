/*
 * Turns library bytes or a library file into a list of elements with an index over it, and a list
 * back into bytes. Both readers empty the caller's result, let the editor's codec parse, and on
 * success pass the parse to takeList; otherwise they return a LoadResult with the error's kind and
 * its reason. loadFailureText then words that result for the user.
 */
#include "symlib/outputs/library_io.h"
#include "platform/language/translations.h"

#include "CLIB/format/library_codec.h"
#include "CLIB/format/library_load.h"
#include "platform/files/safe_file.h"

namespace symlib {

namespace {

// Fills `out` from a parse that succeeded.
void takeList(LibraryParse& parse, LoadedLibrary& out) {
    // The list moves first and is walked in its new place. `elements` holds plain pointers into
    // it, so they are good only while `out.list` keeps the nodes.
    out.list = std::move(parse.list);
    for (CElement* e = out.list.get(); e != nullptr; e = e->next)
        out.elements.push_back(e);
}

LoadResult noMemory() {
    return {LoadError::NoMemory, _("not enough memory to read the library"), 0};
}

} // namespace

LoadResult parseLibraryBytes(std::span<const std::uint8_t> bytes, LoadedLibrary& out) {
    out = LoadedLibrary{};
    LibraryParse parse = parseLibrary(bytes, &out.leftovers);
    // Checked before the list, because a missing list is otherwise reported as damage at an
    // offset.
    if (parse.noMemory)
        return noMemory();
    if (!parse.list)
        return {LoadError::Damaged, parse.fault, parse.faultOffset};
    takeList(parse, out);
    return {LoadError::None, {}, 0};
}

std::string loadFailureText(const LoadResult& result) {
    // Other messages already begin with what went wrong, so damage alone gets a prefix.
    return result.error == LoadError::Damaged ? _("damaged library: ") + result.message
                                              : result.message;
}

std::string readFailure(FileError error, const std::string& reason) {
    // A name that is not a regular file gives what it is instead: "cannot open: a FIFO".
    return (error == FileError::Read ? _("cannot read: ") : _("cannot open: ")) + reason;
}

LoadResult loadLibrary(const std::string& path, LoadedLibrary& out) {
    out = LoadedLibrary{};
    LibraryLoad load = loadLibraryFile(path, &out.leftovers);
    switch (load.verdict) {
    case LibraryVerdict::Loaded:
        takeList(load.parse, out);
        return {LoadError::None, {}, 0};
    case LibraryVerdict::Damaged:
        return {LoadError::Damaged, load.reason, load.parse.faultOffset};
    case LibraryVerdict::NoMemory:
        return noMemory();
    case LibraryVerdict::TooLarge:
        return {LoadError::Unreadable,
                _("larger than ") + std::to_string(std::uint64_t(library_format::kMaxFileBytes)) +
                    _(" bytes, the largest library the format can describe"),
                0};
    case LibraryVerdict::ReadFailed:
        return {LoadError::Unreadable, readFailure(FileError::Read, load.reason), 0};
    // A verdict not named above is reported as a file that could not be opened.
    default:
        return {LoadError::Unreadable, readFailure(FileError::CannotOpen, load.reason), 0};
    }
}

std::vector<std::uint8_t> encodeStoredLibrary(const CElement* first) {
    std::size_t records = 0;
    for (const CElement* e = first; e != nullptr; e = e->next)
        ++records;
    // encodeLibrary takes the count less one: three elements pass 2. An empty list would pass -1,
    // so it gives no bytes instead.
    return records == 0 ? std::vector<std::uint8_t>{} : encodeLibrary(int(records) - 1, first);
}

} // namespace symlib
