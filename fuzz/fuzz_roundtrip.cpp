// Load, save, load again: a library the parser accepts must survive being written and read
// back equal in every field and in the order of elements and pins, and the second writing
// must give the same bytes as the first.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CLIB/format/library_codec.h"

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

void checkSamePins(const CElement* a, const CElement* b) {
    const CKontact* p = a->firstKont;
    const CKontact* q = b->firstKont;
    int pins = 0;
    for (; p != nullptr && q != nullptr; p = p->next, q = q->next, ++pins) {
        check(p->IsInput == q->IsInput && p->kHight == q->kHight);
        check(p->next == nullptr || p->next->prev == p);
    }
    check(p == nullptr && q == nullptr);
    check(pins == (a->kNum > 0 ? a->kNum : 0));
    check(a->curKont == a->firstKont);
}

void checkSameLists(const CElement* a, const CElement* b) {
    check(a != nullptr && b != nullptr && a->prev == nullptr && b->prev == nullptr);
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        check(std::memcmp(a->stringID, b->stringID, sizeof a->stringID) == 0);
        check(a->eHight == b->eHight && a->kNum == b->kNum);
        check(std::memcmp(a->eInfo, b->eInfo, sizeof a->eInfo) == 0);
        check(std::memcmp(a->extInfo, b->extInfo, sizeof a->extInfo) == 0);
        check(a->next == nullptr || a->next->prev == a);
        checkSamePins(a, b);
    }
    check(a == nullptr && b == nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LibraryParse first = parseLibrary({data, size});
    if (!first.list)
        return 0;
    std::vector<std::uint8_t> saved = encodeLibrary(first.count, first.list.get());
    LibraryParse second = parseLibrary(saved);
    check(second.list && second.count == first.count);
    checkSameLists(first.list.get(), second.list.get());
    check(encodeLibrary(second.count, second.list.get()) == saved);
    return 0;
}
