#pragma once
// Saving the element list to a library file and loading it back, with the file-name
// dialog and the messages the user sees.

#include <cstdint>
#include <string>

#include "CLIB/records/element.h"

// "Недостаточно памяти." in code page 866: what the user is told when there is not memory
// enough for a library or an element.
const char* noMemoryMessage();

// Asks for a name and writes the list starting at e with the count n (elements - 1); TRUE
// when the file was written, its name (UTF-8) then in *savedName when given. A cancel, an
// empty name and every failure give FALSE, the failures after their message. With `ownFile`
// (the library's own file, "" for none), a name of an existing file other than that one is
// written only once the user has answered Enter to the question whether to replace it.
BOOL SaveToFile(int n, CElement* e, std::string* savedName = nullptr,
                const std::string* ownFile = nullptr);
// The same to the file `utf8Name`, without the dialog (the library's own file).
BOOL SaveToNamedFile(int n, CElement* e, const std::string& utf8Name);
// Asks for a name and reads the library into a new list, returning its first element and
// storing its count in n; el, the current list, is freed then. Returns nullptr, touching
// neither n nor el, when the dialog was cancelled (nothing shown) or the file gives no
// library: it cannot be opened, is damaged, too large, or there is no memory for it (after
// the message). The name loaded (UTF-8) goes to *loadedName.
CElement* LoadFromFile(std::int16_t& n, CElement* el, std::string* loadedName = nullptr);
// The same for a name given without the dialog (the command line, a drop), in UTF-8; a
// directory is told as "Это каталог, а не файл.".
CElement* LoadFromNamedFile(std::int16_t& n, CElement* el, const char* utf8Name);
