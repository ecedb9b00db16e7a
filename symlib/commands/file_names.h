#pragma once
// Names of the picture files, made from the elements' type names.

#include <cstddef>
#include <string>
#include <string_view>

namespace symlib {

// "<index>_<type name>.<extension>" in UTF-8, the index counted from 1 and padded with
// zeros to the width of `count` so that the files sort in library order. Characters that
// would make the name a path, hidden, awkward in a shell or unreadable are replaced by '_':
// path separators, control codes, blanks, a leading dot and the characters other systems
// forbid in names (: * ? " < > |). An empty type name gives "<index>.<extension>".
std::string pictureFileName(std::size_t index, std::size_t count, std::string_view stringID,
                            std::string_view extension);

// The number of item `index` (from 0) of `count`, counted from 1 and padded with zeros to the
// width of `count`, so that names made with it sort in order: 7 of 120 gives "008".
std::string paddedNumber(std::size_t index, std::size_t count);

} // namespace symlib
