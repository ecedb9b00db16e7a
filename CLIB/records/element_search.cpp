/*
 * Searches a list's type names regardless of case, and steps to an element by position.
 * findElement lowers the wanted text once and passes it to nameContains for each element tried,
 * which lowers the name's bytes through a table while comparing. The returned pointers lead into
 * the caller's own list.
 */
#include "CLIB/records/element_search.h"

#include <array>
#include <cstring>

namespace {

// lowerCaseCp866 of every byte, looked up instead of tested in the search's inner loop.
constexpr std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = lowerCaseCp866(static_cast<unsigned char>(c));
    return table;
}();

unsigned char lowered(char c) {
    // Where char is signed, bytes from 0x80 up are negative; the cast keeps the index within 0 to
    // 255.
    return kLower[static_cast<unsigned char>(c)];
}

// The type name as stored: up to its terminator, at most the field's bytes.
std::string_view storedName(const CElement& e) {
    const char* name = e.stringID;
    return {name, strnlen(name, sizeof e.stringID)};
}

} // namespace

std::string lowerCaseCp866(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(lowerCaseCp866(static_cast<unsigned char>(c)));
    return lower;
}

bool nameContains(const CElement& e, std::string_view lowerText) {
    const std::string_view name = storedName(e);
    if (lowerText.empty())
        return true;
    // Must come before the unsigned subtraction below, which would wrap for a text longer than the
    // name.
    if (lowerText.size() > name.size())
        return false;
    const unsigned char head = static_cast<unsigned char>(lowerText.front());
    // A 6-byte name and a 3-byte text give 3, so name[at + i] reaches index 5 at most.
    const std::size_t lastStart = name.size() - lowerText.size();
    for (std::size_t at = 0; at <= lastStart; ++at) {
        if (lowered(name[at]) != head)
            continue;
        std::size_t i = 1;
        while (i < lowerText.size() &&
               lowered(name[at + i]) == static_cast<unsigned char>(lowerText[i]))
            ++i;
        if (i == lowerText.size())
            return true;
    }
    return false;
}

CElement* findElement(CElement* first, CElement* current, std::string_view text) {
    if (first == nullptr || current == nullptr)
        return nullptr;
    const std::string lowerText = lowerCaseCp866(text);
    for (CElement* e = current->next; e != nullptr; e = e->next)
        if (nameContains(*e, lowerText))
            return e;
    for (CElement* e = first;; e = e->next) {
        if (nameContains(*e, lowerText))
            return e;
        // current is tried last; the null test ends the walk if current is not reachable from
        // first.
        if (e == current || e->next == nullptr)
            return nullptr;
    }
}

CElement* elementNumbered(CElement* first, long number) {
    if (number < 1)
        return nullptr;
    CElement* e = first;
    for (long n = 1; e != nullptr && n < number; ++n)
        e = e->next;
    return e;
}
