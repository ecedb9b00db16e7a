#include "CLIB/records/element_search.h"

#include <cstring>

namespace {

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
    char lower[sizeof e.stringID];
    for (std::size_t i = 0; i < name.size(); ++i)
        lower[i] = static_cast<char>(lowerCaseCp866(static_cast<unsigned char>(name[i])));
    return std::string_view(lower, name.size()).find(lowerText) != std::string_view::npos;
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
