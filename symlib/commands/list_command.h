#pragma once
// symlib list: one line per element.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "CLIB/records/element.h"

namespace symlib {

// A table: index (from 1), type name, height, inputs, outputs, additional field; texts in
// UTF-8 as the editor shows them.
std::string listText(const std::vector<CElement*>& elements);
// The rows of the elements `shown` (from 0) alone, numbered as in the library, aligned among
// themselves; with `heading`, under the headings.
std::string listText(const std::vector<CElement*>& elements, std::span<const std::size_t> shown,
                     bool heading);
// The same as JSON, texts exactly as stored: an object naming its format and version, as
// the library's JSON form does, with the rows as "elements", one object each.
inline constexpr const char* kListFormatName = "symlib list";
inline constexpr int kListFormatVersion = 1;
std::string listJson(const std::vector<CElement*>& elements);

} // namespace symlib
