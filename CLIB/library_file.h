#pragma once
// Saving the element list to a library file and loading it back, with the file-name
// dialog and the messages the user sees.

#include <cstdint>

#include "CLIB/element.h"

// Asks for a name and writes the list starting at e with the count n (elements - 1); TRUE
// when the file was written. A cancel, an empty name and every failure give FALSE, the
// failures after their message.
BOOL SaveToFile(int n, CElement* e);
// Asks for a name and reads the library into a new list, returning its first element and
// storing its count in n; el, the current list, is freed then. Returns nullptr, touching
// neither n nor el, when the dialog was cancelled (nothing shown) or the file gives no
// library: it cannot be opened, is damaged, too large, or there is no memory for it (after
// the message).
CElement* LoadFromFile(std::int16_t& n, CElement* el);
// The same for a name given without the dialog (the command line), in UTF-8.
CElement* LoadFromNamedFile(std::int16_t& n, CElement* el, const char* utf8Name);
