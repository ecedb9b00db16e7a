// The JSON form, read as import reads it: any text is either refused with a few short
// messages, or gives a library whose file, written as export writes its JSON form and
// read back, is the same bytes, as is the form written again from that file.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "symlib/outputs/json_form.h"

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

std::vector<CElement*> elementsOf(CElement* first) {
    std::vector<CElement*> elements;
    for (CElement* e = first; e != nullptr; e = e->next)
        elements.push_back(e);
    return elements;
}

// A message names its place and quotes little of the value, however long the text: at
// most five levels of path, each key quoted to 60 characters, then 60 of the value, each
// character at most a 6-byte escape.
constexpr std::size_t kLongestMessage = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const symlib::JsonLibrary read = symlib::readLibraryJson(text);
    if (!read.faults.empty()) {
        check(read.list == nullptr);
        check(read.faults.size() <= symlib::kMaxFaultsListed + 2);
        for (const std::string& fault : read.faults)
            check((fault.size() <= kLongestMessage && fault.rfind("$", 0) == 0) ||
                  fault.rfind("... and ", 0) == 0);
        return 0;
    }
    check(read.list != nullptr);
    const std::vector<CElement*> elements = elementsOf(read.list.get());
    check(elements.size() <= library_format::kMaxElements);
    const std::vector<std::uint8_t> file = encodeLibrary(int(elements.size()) - 1, elements[0]);

    const std::string exported = symlib::libraryJson(elements);
    const symlib::JsonLibrary back = symlib::readLibraryJson(exported);
    check(back.faults.empty() && back.list != nullptr);
    check(encodeLibrary(int(elements.size()) - 1, back.list.get()) == file);

    LibraryParse loaded = parseLibrary(file);
    check(loaded.list != nullptr);
    check(symlib::libraryJson(elementsOf(loaded.list.get())) == exported);
    return 0;
}
