#pragma once
// The one decision on a library file, shared by the editor and symlib: what the name is,
// whether it can be a library at all (from its size, before it is read), whether there was
// memory to read it, and whether what it holds is well formed.

#include <cstddef>
#include <string>

#include "CLIB/format/library_codec.h"

enum class LibraryVerdict {
    Loaded,
    Missing,    // cannot be opened: missing, unreadable, a directory
    NotRegular, // a device, FIFO or socket: no file a library can be read from
    ReadFailed, // it opened, but reading failed
    TooLarge,   // larger than the largest library the format can describe
    NoMemory,   // not enough memory to hold the file or its list
    Damaged,    // read whole, but not a well-formed library
};

struct LibraryLoad {
    LibraryVerdict verdict;
    // The system's text (Missing, ReadFailed), what the name is ("a directory", "a FIFO"),
    // or the damage found (Damaged, "file ends inside element 3 of 6 at byte 90").
    std::string reason;
    LibraryParse parse;     // Loaded: the list and its count; Damaged: faultOffset
    bool directory = false; // Missing: the name is a directory
};

// Reads and parses the library at `path` (UTF-8); `leftovers`, when given, receives what the
// list leaves out. Nothing stays allocated unless the verdict is Loaded.
LibraryLoad loadLibraryFile(const std::string& path, LibraryLeftovers* leftovers = nullptr);
