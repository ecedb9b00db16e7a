#include "CLIB/records/element.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/memory_limit.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

std::vector<CElement*> forwards(CElement* first) {
    std::vector<CElement*> out;
    for (CElement* e = first; e != nullptr; e = e->next)
        out.push_back(e);
    return out;
}

// Checks both directions of the list from its first element.
void expectLinked(const std::vector<CElement*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->prev, i == 0 ? nullptr : list[i - 1]) << i;
        EXPECT_EQ(list[i]->next, i + 1 == list.size() ? nullptr : list[i + 1]) << i;
    }
}

TEST(ElementList, NewElementIsFullyDefined) {
    // Leave a used block of the same size behind, so that stale bytes would show through.
    {
        auto* dirty = new CElement;
        std::memset(static_cast<void*>(dirty), 0xA5, sizeof *dirty);
        delete dirty;
    }
    CElement* e = insertElement(nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->next, nullptr);
    EXPECT_EQ(e->prev, nullptr);
    EXPECT_EQ(e->firstKont, nullptr);
    EXPECT_EQ(e->curKont, nullptr);
    EXPECT_EQ(e->eHight, 0);
    EXPECT_EQ(e->kNum, 0);
    EXPECT_STREQ(e->stringID, "");
    EXPECT_STREQ(e->extInfo, "");
    for (const auto& line : e->eInfo)
        EXPECT_STREQ(line, "");
    deleteEInfo(e);
}

TEST(ElementList, InsertAppendsAtTheEndWhicheverElementIsGiven) {
    struct Case {
        int size;
        int given; // index of the element passed to insertElement
    };
    for (Case c : {Case{1, 0}, Case{4, 0}, Case{4, 3}, Case{4, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.size << " elements, given " << c.given);
        CElement* first = insertElement(nullptr);
        for (int i = 1; i < c.size; ++i)
            insertElement(first);
        std::vector<CElement*> before = forwards(first);
        ASSERT_EQ(int(before.size()), c.size);

        CElement* fresh = insertElement(before[std::size_t(c.given)]);
        std::vector<CElement*> after = forwards(first);
        before.push_back(fresh);
        EXPECT_EQ(after, before);
        expectLinked(after);
        deleteEInfo(first);
    }
}

TEST(ElementList, RepeatedInsertsFromTheHeadKeepCallOrder) {
    CElement* head = insertElement(nullptr);
    std::vector<CElement*> made{head};
    for (int i = 1; i <= 3; ++i) {
        CElement* e = insertElement(head);
        e->eHight = std::int16_t(i);
        made.push_back(e);
        EXPECT_EQ(e->next, nullptr); // each call returns the new last element
    }
    EXPECT_EQ(forwards(head), made);
    expectLinked(made);
    EXPECT_EQ(made[3]->eHight, 3);
    deleteEInfo(head);
}

TEST(ElementList, DeleteFromAMiddleElementFreesTheWholeListWithPins) {
    // The sanitizer build (LeakSanitizer) reports every element or pin left behind.
    CElement* first = insertElement(nullptr);
    for (int i = 1; i < 4; ++i)
        insertElement(first);
    int pins = 0; // element i gets i pins
    for (CElement* e : forwards(first)) {
        for (int k = 0; k < pins; ++k)
            appendKontact(e)->kHight = std::int16_t(k);
        ++pins;
    }
    EXPECT_EQ(deleteEInfo(first->next->next), nullptr);
    EXPECT_EQ(deleteEInfo(nullptr), nullptr);
}

TEST(ElementList, DeleteFreesPinsOfEveryElementWhereverTheCursorStands) {
    CElement* first = insertElement(nullptr);
    CElement* second = insertElement(first);
    for (int k = 0; k < 3; ++k) {
        appendKontact(first);
        appendKontact(second);
    }
    first->curKont = first->firstKont->next; // a cursor left in the middle
    second->curKont = nullptr;               // or walked off the end by a drawing
    EXPECT_EQ(deleteEInfo(second), nullptr);
}

std::vector<CKontact*> pinsOf(const CElement& e) {
    std::vector<CKontact*> out;
    for (CKontact* k = e.firstKont; k != nullptr; k = k->next)
        out.push_back(k);
    return out;
}

TEST(ElementList, PinsAppendInOrderAndTheCursorFollows) {
    CElement* e = insertElement(nullptr);
    std::vector<CKontact*> made;
    for (int i = 0; i < 4; ++i) {
        CKontact* k = appendKontact(e);
        ASSERT_NE(k, nullptr);
        k->IsInput = i % 2 ? TRUE : FALSE;
        k->kHight = std::int16_t(10 + i);
        EXPECT_EQ(e->curKont, k);
        EXPECT_EQ(k->next, nullptr);
        made.push_back(k);
    }
    EXPECT_EQ(pinsOf(*e), made);
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->prev, i == 0 ? nullptr : made[i - 1]);
        EXPECT_EQ(made[i]->kHight, 10 + int(i));
    }
    deleteEInfo(e);
}

TEST(ElementList, PinAppendsBehindTheLastWhereverTheCursorWasLeft) {
    struct Case {
        const char* what;
        int cursor; // index of the pin curKont is left on; -1 for null
    };
    for (Case c :
         {Case{"on the first pin", 0}, Case{"in the middle", 1}, Case{"walked off the end", -1}}) {
        SCOPED_TRACE(c.what);
        CElement* e = insertElement(nullptr);
        for (int i = 0; i < 3; ++i)
            appendKontact(e);
        std::vector<CKontact*> before = pinsOf(*e);
        e->curKont = c.cursor < 0 ? nullptr : before[std::size_t(c.cursor)];

        CKontact* k = appendKontact(e);
        before.push_back(k);
        EXPECT_EQ(pinsOf(*e), before);
        EXPECT_EQ(k->prev, before[2]);
        EXPECT_EQ(e->curKont, k);
        deleteEInfo(e);
    }
}

TEST(ElementList, DeleteKontactsEmptiesThePinListAndKeepsTheCount) {
    CElement* e = insertElement(nullptr);
    e->kNum = 3;
    for (int i = 0; i < 3; ++i)
        appendKontact(e);
    e->curKont = e->firstKont;
    deleteKontacts(e);
    EXPECT_EQ(e->firstKont, nullptr);
    EXPECT_EQ(e->curKont, nullptr);
    EXPECT_EQ(e->kNum, 3);

    deleteKontacts(e); // none left: nothing to do
    CKontact* k = appendKontact(e);
    EXPECT_EQ(e->firstKont, k);
    EXPECT_EQ(k->prev, nullptr);
    deleteEInfo(e);
}

// An element's data copied into an element of another list: the texts, the numbers and pins
// of the same sides and positions, in place of the pins it had; the source stays as it was.
TEST(ElementList, CopiedDataReplaceTheElementsOwnAcrossLists) {
    ElementList from(insertElement(nullptr));
    CElement* source = from.get();
    std::strcpy(source->stringID, "74LS00");
    source->eHight = 7;
    std::strcpy(source->eInfo[2], "&");
    source->kNum = 2;
    std::strcpy(source->extInfo, "DD");
    for (auto [input, height] : {std::pair{TRUE, 1}, std::pair{FALSE, 5}}) {
        CKontact* k = appendKontact(source);
        k->IsInput = input;
        k->kHight = std::int16_t(height);
    }
    ElementList to(insertElement(nullptr));
    CElement* target = insertElement(to.get());
    for (int i = 0; i < 3; ++i)
        appendKontact(target)->kHight = 9;

    ASSERT_EQ(copyElementData(target, *source), TRUE);
    EXPECT_STREQ(target->stringID, "74LS00");
    EXPECT_EQ(target->eHight, 7);
    EXPECT_STREQ(target->eInfo[2], "&");
    EXPECT_EQ(target->kNum, 2);
    EXPECT_STREQ(target->extInfo, "DD");
    std::vector<std::pair<int, int>> pins;
    for (const CKontact* k = target->firstKont; k != nullptr; k = k->next)
        pins.emplace_back(k->IsInput, k->kHight);
    EXPECT_EQ(pins, (std::vector<std::pair<int, int>>{{TRUE, 1}, {FALSE, 5}}));
    EXPECT_EQ(target->firstKont->prev, nullptr);
    EXPECT_NE(target->firstKont, source->firstKont) << "the pins are the target list's own";
    EXPECT_EQ(target->prev, to.get());
    EXPECT_EQ(source->firstKont->next->kHight, 5);

    // From an element without pins: none are left.
    source->kNum = 0;
    deleteKontacts(source);
    ASSERT_EQ(copyElementData(target, *source), TRUE);
    EXPECT_EQ(target->firstKont, nullptr);
    EXPECT_EQ(target->kNum, 0);
}

// Far more nodes than the first block of a list holds, and a list sized for less than it
// then gets: every value and link survives the growth of the arena.
TEST(ElementList, AListGrowsPastItsArenaBlocksAndPastItsSize) {
    for (CElement* first : {insertElement(nullptr), newElementList(listBytes(2, 1))}) {
        ElementList list(first);
        CElement* last = first;
        for (int i = 1; i < 3000; ++i)
            last = insertElement(last);
        int index = 0;
        for (CElement* e : forwards(first)) {
            e->eHight = std::int16_t(index);
            for (int k = 0; k < index % 7; ++k)
                appendKontact(e)->kHight = std::int16_t(index + k);
            ++index;
        }
        std::vector<CElement*> all = forwards(first);
        ASSERT_EQ(all.size(), 3000u);
        expectLinked(all);
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i]->eHight, int(i));
            std::vector<CKontact*> pins = pinsOf(*all[i]);
            ASSERT_EQ(pins.size(), i % 7);
            for (std::size_t k = 0; k < pins.size(); ++k) {
                EXPECT_EQ(pins[k]->kHight, int(i + k));
                EXPECT_EQ(pins[k]->prev, k == 0 ? nullptr : pins[k - 1]);
            }
        }
    }
}

TEST(ElementList, TheOwnerFreesItsListOnceAndHandsItOver) {
    ElementList a(insertElement(nullptr));
    CElement* first = a.get();
    insertElement(first);
    ElementList b = std::move(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b.get(), first);
    b = ElementList(insertElement(nullptr)); // the first list freed here
    CElement* handed = b.release();
    EXPECT_FALSE(b);
    // Still alive after its owner let go (the sanitizer build would catch a read of freed
    // memory here); the caller frees it.
    EXPECT_EQ(handed->next, nullptr);
    EXPECT_EQ(handed->prev, nullptr);
    deleteEInfo(handed);
}

#if defined(__SANITIZE_ADDRESS__)
// What the sanitizer must still catch although nodes are no longer freed one by one: a pin
// unlinked by a change of the element, and any node of a list that was freed.
TEST(ElementList, UnlinkedPinsAndFreedListsAreUnusableForTheSanitizer) {
    CElement* first = insertElement(nullptr);
    CElement* second = insertElement(first);
    std::vector<CKontact*> old;
    for (int i = 0; i < 3; ++i)
        old.push_back(appendKontact(second));
    deleteKontacts(second);
    for (CKontact* k : old)
        EXPECT_TRUE(__asan_address_is_poisoned(&k->kHight));
    CKontact* fresh = appendKontact(second);
    EXPECT_FALSE(__asan_address_is_poisoned(&fresh->kHight));
    EXPECT_FALSE(__asan_address_is_poisoned(&second->kNum));
    // Past the end of a node lies no other node's data.
    EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<char*>(fresh + 1)));

    deleteEInfo(first);
    EXPECT_TRUE(__asan_address_is_poisoned(&first->kNum));
    EXPECT_TRUE(__asan_address_is_poisoned(&second->next));
    EXPECT_TRUE(__asan_address_is_poisoned(&fresh->kHight));
}
#endif

} // namespace

namespace {

// A list of elements named by `names`, each with `pins` pins, the i-th pin at height i.
ElementList namedList(std::initializer_list<const char*> names, int pins = 0) {
    ElementList list;
    CElement* last = nullptr;
    for (const char* name : names) {
        last = insertElement(last);
        if (!list)
            list.reset(last);
        std::strncpy(last->stringID, name, sizeof last->stringID - 1);
        last->kNum = std::int16_t(pins);
        CKontact* k = appendKontacts(last, pins);
        for (int i = 0; k != nullptr; ++i, k = k->next)
            k->kHight = std::int16_t(i);
    }
    return list;
}

std::vector<std::string> names(CElement* first) {
    std::vector<std::string> out;
    for (CElement* e : forwards(first))
        out.emplace_back(e->stringID);
    return out;
}

} // namespace

TEST(ElementList, CopiesGoInBehindTheGivenElementWithTheirPins) {
    ElementList list = namedList({"A", "B"});
    const ElementList from = namedList({"X", "Y"}, 3);
    CElement* first = insertCopiesAfter(list.get(), from.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"A", "X", "Y", "B"}));
    expectLinked(forwards(list.get()));
    EXPECT_STREQ(first->stringID, "X");
    EXPECT_NE(first, from.get()) << "a copy, in the list's own arena";
    int pins = 0;
    for (const CKontact& k : numberedPins(*first))
        EXPECT_EQ(k.kHight, pins++);
    EXPECT_EQ(pins, 3);
    // Behind the last one too.
    ASSERT_NE(insertCopiesAfter(list.get()->next->next->next, from.get()), nullptr);
    EXPECT_EQ(names(list.get()), (std::vector<std::string>{"A", "X", "Y", "B", "X", "Y"}));
    expectLinked(forwards(list.get()));
}

// Copies that do not all fit in memory leave the list as it was.
TEST(ElementList, CopiesThatDoNotFitChangeNothing) {
    if (testing_support::kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    ElementList list = namedList({"A", "B"});
    // 64 elements of 32 767 pins to copy, some 50 MB, with 16 MB to copy them in.
    const ElementList from = namedList({"X", "Y", "Z", "W", "V", "U", "T", "S"}, 32767);
    for (int i = 0; i < 3; ++i) // doubled three times
        ASSERT_NE(insertCopiesAfter(from.get(), from.get()), nullptr);
    EXPECT_TRUE(testing_support::passesWithMemoryLimit(16u << 20, [&] {
        const bool refused = insertCopiesAfter(list.get(), from.get()) == nullptr;
        expectLinked(forwards(list.get()));
        return refused && names(list.get()) == std::vector<std::string>{"A", "B"} &&
               !testing::Test::HasFailure();
    }));
}
