#include "bench/libraries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "CLIB/format/library_codec.h"

namespace bench {

namespace {

// A full element: a 19-character type name, a body 9 units high with four inputs on the
// left and four outputs on the right, three-character info lines and additional field.
constexpr int kHeight = 9;
constexpr const char* kInfo[4] = {"&1 ", "DD1", "K55", "X42"};
constexpr const char* kExtInfo = "EN ";

void fill(CElement& e, int index) {
    std::snprintf(e.stringID, sizeof e.stringID, "ELEMENT-%011d", index);
    e.eHight = kHeight;
    for (int i = 0; i < 4; ++i)
        std::memcpy(e.eInfo[i], kInfo[i], sizeof e.eInfo[i]);
    std::memcpy(e.extInfo, kExtInfo, sizeof e.extInfo);
}

} // namespace

ElementList buildLibrary(int elements) {
    CElement* first = nullptr;
    CElement* last = nullptr;
    for (int i = 0; i < elements; ++i) {
        // Given the last element, insertElement appends without walking the list.
        CElement* e = insertElement(last);
        if (e == nullptr)
            std::abort();
        if (first == nullptr)
            first = e;
        last = e;
        fill(*e, i);
        e->kNum = kPinsPerElement;
        for (int p = 0; p < kPinsPerElement; ++p) {
            CKontact* k = appendKontact(e);
            if (k == nullptr)
                std::abort();
            k->IsInput = p < kPinsPerElement / 2 ? TRUE : FALSE;
            k->kHight = std::int16_t(1 + p % (kPinsPerElement / 2) * 2);
        }
        e->curKont = e->firstKont;
    }
    return ElementList(first);
}

std::size_t fileSize(int elements) {
    using namespace library_format;
    return kCountSize + std::size_t(elements) * (kRecordSize + kPinsPerElement * kPinSize);
}

long residentKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = field + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

} // namespace bench
