#pragma once
// The library as JSON text, to read, edit and keep in version control: every field as the
// file stores it (an IsInput of 7 and a negative kNum included), texts in UTF-8, elements
// in library order. Reading it back gives the same file, byte for byte, except that the
// bytes after a text's terminator are zeros, as the editor writes them.
//
//     {"format": "symlib library", "version": 1, "elements": [
//       {"stringID": "К155ЛА3", "eHight": 4, "eInfo": ["&", "", "", ""], "kNum": 3,
//        "pins": [{"IsInput": 1, "kHight": 1}, ...], "extInfo": ""}, ...]}

#include <string>
#include <string_view>
#include <vector>

#include "CLIB/records/element.h"
#include "platform/files/safe_file.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/progress.h"

namespace symlib {

// What the form's first two fields say.
inline constexpr const char* kFormatName = "symlib library";
inline constexpr int kFormatVersion = 1;

// Writes the form to `sink` in pieces, so that memory does not grow with the output;
// `progress`, when given, is advanced element by element. Returns "" when all was
// written, else why not.
std::string writeLibraryJson(const std::vector<CElement*>& elements, const ByteSink& sink,
                             Progress* progress = nullptr);
// The whole form in memory.
std::string libraryJson(const std::vector<CElement*>& elements);

// A place in a text: lines and columns from 1, bytes from 0; line 0 for none.
struct TextPlace {
    std::size_t line = 0, column = 0, byte = 0;
};

// The outcome of reading the JSON form: a list, or what is wrong with the text, each fault
// led by the place it is at ("$.elements[3].stringID: ..."), a fault of the JSON itself
// with its line, column and byte after the place.
struct JsonLibrary {
    ElementList list;
    std::vector<std::string> faults;
    bool noMemory = false; // the reading stopped for want of memory (and faults say where)
    int readError = 0;     // reading the file failed (errno): the text is not judged
    bool grew = false;     // the file grew while it was read: not judged either
    TextPlace firstPlace;  // where in the text the first fault is, when it is told so
};

// At most this many faults are listed; the rest are counted.
inline constexpr std::size_t kMaxFaultsListed = 20;

// Reads the text in one pass, as it streams, holding no more than the list being built: a
// value that cannot belong to a library (an array where a number stands, element 32769, a
// token longer than any of the form, nesting deeper than the form's) ends the reading at
// once, and a message quotes at most kQuotedChars characters of a value.
JsonLibrary readLibraryJson(std::string_view text);
// The same of a file, read a piece at a time: a file of any size costs a piece of memory
// besides the list, and is read no further than its first fault.
JsonLibrary readLibraryJson(const FileReader& file);

} // namespace symlib
