#pragma once
// Libraries read from and written to files, through the editor's own file code, which
// keeps every value as the file stores it (a pin's IsInput of 7 included; the symbol view
// draws anything but 1 as an output).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "CLIB/records/element.h"
#include "platform/files/safe_file.h"

namespace symlib {

struct LoadedLibrary {
    ElementList list;
    std::vector<CElement*> elements; // the list in order, for indexing
    // What the editor's reader leaves out, so that a library written back differs from its
    // file.
    LibraryLeftovers leftovers;
};

enum class LoadError {
    None,
    Unreadable, // missing, not readable, not a regular file, or too large to be a library
    Damaged,    // read, but not a well-formed library
    NoMemory,   // not enough memory to read it
};

struct LoadResult {
    LoadError error;
    // "cannot open: No such file or directory", the fault sentence, "not enough memory to
    // read the library"
    std::string message;
    std::size_t faultOffset; // for Damaged: the byte where the damage begins
    bool ok() const { return error == LoadError::None; }
};

// Any library the format can describe is read; a file larger than
// library_format::kMaxFileBytes is refused from its size, and a directory, device or FIFO by
// name, as the editor refuses them.
LoadResult loadLibrary(const std::string& path, LoadedLibrary& out);
LoadResult parseLibraryBytes(std::span<const std::uint8_t> bytes, LoadedLibrary& out);
// What symlib says of a library it could not load: "damaged library: ..." or why not read.
std::string loadFailureText(const LoadResult& result);

// Why a file could not be read, as symlib says it: "cannot open: No such file or
// directory", "cannot open: a FIFO".
std::string readFailure(FileError error, const std::string& reason);

// The file bytes of the list from `first`, as the editor saves them. Empty for an empty
// list.
std::vector<std::uint8_t> encodeStoredLibrary(const CElement* first);

// The stored number of a pin's IsInput (1 input, 0 output, anything else read as output).
inline std::int16_t storedIsInput(const CKontact& k) {
    return std::int16_t(k.IsInput);
}
inline bool isInputPin(const CKontact& k) {
    return k.IsInput == TRUE;
}

} // namespace symlib
