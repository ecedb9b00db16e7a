#pragma once
// symlib list: one line per element.

#include <string>
#include <vector>

#include "CLIB/element.h"

namespace symlib {

// A table: index (from 1), type name, height, inputs, outputs, additional field; texts in
// UTF-8 as the editor shows them.
std::string listText(const std::vector<CElement*>& elements);
// The same as a JSON array of objects, texts exactly as stored.
std::string listJson(const std::vector<CElement*>& elements);

} // namespace symlib
