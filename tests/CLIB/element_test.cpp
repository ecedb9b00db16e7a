#include "CLIB/element.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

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

} // namespace
