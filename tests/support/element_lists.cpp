/*
 * Turns plain element values into the editor's doubly linked element list and back again, so that
 * tests can compare whole libraries by value. buildList appends elements and their pins in order
 * and hands the head to an ElementList; listData walks from a head, copies the values out and
 * checks the links on the way. Its expectations do not stop the walk, so the caller gets the
 * values even when one has failed.
 */
#include "support/element_lists.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

// Clearing the field first leaves zeros behind a short text, and the cut at N - 1 keeps the
// terminator: with N = 4, "ABCDE" is stored as "ABC" and a zero byte.
template <std::size_t N> void setText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The search stays within the N bytes, so an unterminated field fails the expectation and yields
// all N bytes instead of being read past its end.
template <std::size_t N> std::string getText(const char (&field)[N]) {
    const void* end = std::memchr(field, 0, N);
    EXPECT_NE(end, nullptr) << "a text field without its terminator";
    return std::string(field, end ? static_cast<const char*>(end) : field + N);
}

} // namespace

// gtest finds this overload by argument-dependent lookup for its failure messages. The raw isInput
// follows the word because any value but 1 prints as "out": 2 gives out(2).
void PrintTo(const ElementData& e, std::ostream* os) {
    *os << "{\"" << e.stringID << "\" h=" << e.eHight << " info=[" << e.eInfo[0] << "|"
        << e.eInfo[1] << "|" << e.eInfo[2] << "|" << e.eInfo[3] << "] kNum=" << e.kNum << " pins=[";
    for (const auto& p : e.pins)
        *os << (p.isInput == 1 ? "in" : "out") << "(" << p.isInput << ")@" << p.kHight << " ";
    *os << "] ext=\"" << e.extInfo << "\"}";
}

ElementList buildList(const LibraryData& library) {
    CElement* first = nullptr;
    CElement* last = nullptr;
    for (const ElementData& data : library) {
        last = insertElement(last);
        if (first == nullptr)
            first = last;
        setText(last->stringID, data.stringID);
        last->eHight = data.eHight;
        for (std::size_t i = 0; i < 4; ++i)
            setText(last->eInfo[i], data.eInfo[i]);
        last->kNum = data.kNum;
        for (const PinData& pin : data.pins) {
            CKontact* k = appendKontact(last);
            k->IsInput = BOOL(pin.isInput);
            k->kHight = pin.kHight;
        }
        // Set once the pins are in place, so that the current pin is the head of the finished pin
        // list.
        last->curKont = last->firstKont;
        setText(last->extInfo, data.extInfo);
    }
    return ElementList(first);
}

LibraryData listData(const CElement* first) {
    LibraryData library;
    // A head with a predecessor would mean that elements before it go unread.
    EXPECT_TRUE(first == nullptr || first->prev == nullptr);
    for (const CElement* e = first; e != nullptr; e = e->next) {
        EXPECT_TRUE(e->next == nullptr || e->next->prev == e) << "element links broken";
        ElementData data;
        data.stringID = getText(e->stringID);
        data.eHight = e->eHight;
        for (std::size_t i = 0; i < 4; ++i)
            data.eInfo[i] = getText(e->eInfo[i]);
        data.kNum = e->kNum;
        EXPECT_TRUE(e->firstKont == nullptr || e->firstKont->prev == nullptr);
        for (const CKontact* k = e->firstKont; k != nullptr; k = k->next) {
            EXPECT_TRUE(k->next == nullptr || k->next->prev == k) << "pin links broken";
            data.pins.push_back({std::int16_t(k->IsInput), k->kHight});
        }
        data.extInfo = getText(e->extInfo);
        library.push_back(data);
    }
    return library;
}

} // namespace testing_support
