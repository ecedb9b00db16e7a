#include "CLIB/records/element.h"

#include <algorithm>
#include <cstring>
#include <new>

// GCC says it builds for AddressSanitizer one way, clang the other.
#if defined(__SANITIZE_ADDRESS__)
#define SYMED_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYMED_ASAN 1
#endif
#endif

#if defined(SYMED_ASAN)
#include <sanitizer/asan_interface.h>
#define SYMED_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define SYMED_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define SYMED_POISON(at, size) ((void)(at), (void)(size))
#define SYMED_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

// The arena of a list: blocks taken from the system, each filled front to back, the newest
// first in the chain. Nothing in it is freed before the whole arena is.
struct ElementArena {
    struct Block {
        Block* older;
        std::size_t size; // usable bytes after the header
        std::size_t used;
    };
    Block* newest = nullptr;
    std::size_t growth; // the size the next block asks for at least
};

namespace {

using Block = ElementArena::Block;

// An element carries its arena just before itself, so that any element of a list reaches
// the arena its pins and neighbours come from, in constant time.
struct ElementNode {
    ElementArena* arena;
    CElement element;
};

// Nodes hold pointers and 16-bit numbers only; 8 is also the sanitizer's granule.
constexpr std::size_t kAlign = 8;
// The first block of a list nobody sized (one built in the editor); later blocks double.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestGrowth = 1u << 20;
#if defined(SYMED_ASAN)
// Poisoned bytes behind every node, so that a write past a node's end is still caught.
constexpr std::size_t kRedzone = 16;
#else
constexpr std::size_t kRedzone = 0;
#endif

constexpr std::size_t roundUp(std::size_t n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}

constexpr std::size_t kHeader = roundUp(sizeof(Block));
constexpr std::size_t kElementBytes = roundUp(sizeof(ElementNode) + kRedzone);
constexpr std::size_t kPinBytes = roundUp(sizeof(CKontact) + kRedzone);

unsigned char* bytesOf(Block* block) {
    return reinterpret_cast<unsigned char*>(block) + kHeader;
}

Block* addBlock(ElementArena& arena, std::size_t atLeast) {
    const std::size_t size = std::max(arena.growth, roundUp(atLeast));
    void* memory = ::operator new(kHeader + size, std::nothrow);
    if (memory == nullptr)
        return nullptr;
    Block* block = ::new (memory) Block{arena.newest, size, 0};
    SYMED_POISON(bytesOf(block), size);
    arena.newest = block;
    arena.growth = std::min(2 * arena.growth, kLargestGrowth);
    return block;
}

// `size` bytes, a multiple of kAlign, at the front of the newest block, of which the first
// `used` are made usable; nullptr when the system has no more memory.
unsigned char* take(ElementArena& arena, std::size_t size, std::size_t used) {
    Block* block = arena.newest;
    if (block == nullptr || block->size - block->used < size) {
        block = addBlock(arena, size);
        if (block == nullptr)
            return nullptr;
    }
    unsigned char* at = bytesOf(block) + block->used;
    block->used += size;
    SYMED_UNPOISON(at, used);
    return at;
}

void release(ElementArena* arena) {
    for (Block* block = arena->newest; block != nullptr;) {
        Block* older = block->older;
        // The system's free poisons the block for the sanitizer as a whole again.
        SYMED_UNPOISON(bytesOf(block), block->size);
        ::operator delete(block);
        block = older;
    }
    delete arena;
}

ElementNode* nodeOf(CElement* e) {
    return reinterpret_cast<ElementNode*>(reinterpret_cast<unsigned char*>(e) -
                                          offsetof(ElementNode, element));
}

CElement* addElement(ElementArena& arena) {
    void* memory = take(arena, kElementBytes, sizeof(ElementNode));
    if (memory == nullptr)
        return nullptr;
    // Value-initialised: empty texts, numbers 0, links null.
    return &(::new (memory) ElementNode{&arena, CElement{}})->element;
}

CElement* startList(std::size_t bytes) {
    ElementArena* arena = new (std::nothrow) ElementArena{nullptr, kFirstBlock};
    if (arena == nullptr)
        return nullptr;
    CElement* first =
        addBlock(*arena, std::max(bytes, kElementBytes)) != nullptr ? addElement(*arena) : nullptr;
    if (first == nullptr)
        release(arena);
    return first;
}

// Links `fresh` behind the last pin of e.
void linkBehindLast(CElement* e, CKontact* fresh) {
    if (e->firstKont == nullptr) {
        e->firstKont = fresh;
    } else {
        // Drawing and writing walk curKont off the end of the list, so it may be null here.
        CKontact* last = e->curKont != nullptr ? e->curKont : e->firstKont;
        while (last->next != nullptr)
            last = last->next;
        last->next = fresh;
        fresh->prev = last;
    }
}

} // namespace

std::size_t listBytes(std::size_t elements, std::size_t pins) {
    return elements * kElementBytes + pins * kPinBytes;
}

CElement* newElementList(std::size_t bytes) {
    return startList(bytes);
}

CElement* insertElement(CElement* e) {
    if (e == nullptr)
        return startList(0);
    CElement* fresh = addElement(*nodeOf(e)->arena);
    if (fresh == nullptr)
        return nullptr;
    while (e->next != nullptr)
        e = e->next;
    e->next = fresh;
    fresh->prev = e;
    return fresh;
}

CElement* deleteEInfo(CElement* e) {
    if (e != nullptr)
        release(nodeOf(e)->arena);
    return nullptr;
}

CKontact* appendKontact(CElement* e) {
    void* memory = take(*nodeOf(e)->arena, kPinBytes, sizeof(CKontact));
    if (memory == nullptr)
        return nullptr;
    CKontact* fresh = ::new (memory) CKontact{};
    linkBehindLast(e, fresh);
    e->curKont = fresh;
    return fresh;
}

CKontact* appendKontacts(CElement* e, int n) {
    if (n <= 0)
        return nullptr;
    unsigned char* memory = take(*nodeOf(e)->arena, std::size_t(n) * kPinBytes, 0);
    if (memory == nullptr)
        return nullptr;
    // Side by side in the arena and linked in one pass: no walk, one bounds test.
    CKontact* first = nullptr;
    CKontact* before = nullptr;
    for (int i = 0; i < n; ++i) {
        unsigned char* at = memory + std::size_t(i) * kPinBytes;
        SYMED_UNPOISON(at, sizeof(CKontact));
        CKontact* k = ::new (at) CKontact{FALSE, 0, nullptr, before};
        if (before != nullptr)
            before->next = k;
        else
            first = k;
        before = k;
    }
    linkBehindLast(e, first);
    e->curKont = before;
    return first;
}

namespace {

// Pins taken out of their element: their memory returns with the list's arena.
void poisonPins(CKontact* first) {
    for (CKontact* k = first; k != nullptr;) {
        CKontact* after = k->next;
        SYMED_POISON(k, sizeof *k);
        k = after;
    }
}

} // namespace

void deleteKontacts(CElement* e) {
    poisonPins(e->firstKont);
    e->firstKont = nullptr;
    e->curKont = nullptr;
}

BOOL copyElementData(CElement* to, const CElement& from) {
    int pins = 0;
    for (const CKontact* k = from.firstKont; k != nullptr; k = k->next)
        ++pins;
    // The new pins are made first, so that a failure leaves the old ones in place.
    CKontact* const oldFirst = to->firstKont;
    CKontact* const oldCurrent = to->curKont;
    to->firstKont = to->curKont = nullptr;
    CKontact* fresh = appendKontacts(to, pins);
    if (pins > 0 && fresh == nullptr) {
        to->firstKont = oldFirst;
        to->curKont = oldCurrent;
        return FALSE;
    }
    poisonPins(oldFirst);
    for (const CKontact* k = from.firstKont; k != nullptr; k = k->next, fresh = fresh->next) {
        fresh->IsInput = k->IsInput;
        fresh->kHight = k->kHight;
    }
    std::memcpy(to->stringID, from.stringID, sizeof to->stringID);
    to->eHight = from.eHight;
    std::memcpy(to->eInfo, from.eInfo, sizeof to->eInfo);
    to->kNum = from.kNum;
    std::memcpy(to->extInfo, from.extInfo, sizeof to->extInfo);
    return TRUE;
}

namespace {

// A copy of e's values and pins in `arena`, linked to nothing; nullptr when memory runs out.
CElement* detachedCopy(ElementArena& arena, const CElement& e) {
    CElement* copy = addElement(arena);
    if (copy == nullptr || !copyElementData(copy, e))
        return nullptr;
    return copy;
}

} // namespace

CElement* insertCopiesAfter(CElement* at, const CElement* from) {
    ElementArena& arena = *nodeOf(at)->arena;
    CElement* first = nullptr;
    CElement* last = nullptr;
    // Made first and linked in only once all are there; copies left over by a failure stay
    // in the arena, unreachable, until the list is freed.
    for (const CElement* e = from; e != nullptr; e = e->next) {
        CElement* copy = detachedCopy(arena, *e);
        if (copy == nullptr)
            return nullptr;
        if (last != nullptr) {
            last->next = copy;
            copy->prev = last;
        } else {
            first = copy;
        }
        last = copy;
    }
    if (first == nullptr)
        return nullptr;
    last->next = at->next;
    if (at->next != nullptr)
        at->next->prev = last;
    at->next = first;
    first->prev = at;
    return first;
}

CElement* unlinkElement(CElement* e) {
    CElement* neighbour = e->next != nullptr ? e->next : e->prev;
    if (e->prev != nullptr)
        e->prev->next = e->next;
    if (e->next != nullptr)
        e->next->prev = e->prev;
    deleteKontacts(e);
    SYMED_POISON(e, sizeof *e);
    return neighbour;
}
