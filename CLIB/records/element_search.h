#pragma once
// Finding elements of a list: by a text in the type name, whatever its case, and by number.
// Type names are code page 866 bytes; Latin and Cyrillic letters match in either case.

#include <string>
#include <string_view>

#include "CLIB/records/element.h"

// The byte of code page 866 in lower case: A-Z, А-Я and the Cyrillic capitals of 0xF0-0xF7
// (Ё, Є, Ї, Ў) become their small letters; every other byte stays.
constexpr unsigned char lowerCaseCp866(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + ('a' - 'A'));
    if (c >= 0x80 && c <= 0x8F) // А..П -> а..п
        return static_cast<unsigned char>(c + 0x20);
    if (c >= 0x90 && c <= 0x9F) // Р..Я -> р..я
        return static_cast<unsigned char>(c + 0x50);
    if (c >= 0xF0 && c <= 0xF7 && c % 2 == 0) // Ё Є Ї Ў -> ё є ї ў
        return static_cast<unsigned char>(c + 1);
    return c;
}

// `text` in lower case, byte by byte.
std::string lowerCaseCp866(std::string_view text);

// Whether the type name of e contains `lowerText`, a text already in lower case (an empty
// text is in every name).
bool nameContains(const CElement& e, std::string_view lowerText);

// The first element after `current` in the list from `first` whose type name contains
// `text` in any case, going on from `first` past the end and ending with `current` itself;
// nullptr when no element's name contains it.
CElement* findElement(CElement* first, CElement* current, std::string_view text);

// The element numbered `number` (from 1) of the list from `first`; nullptr when the list
// has no such element.
CElement* elementNumbered(CElement* first, long number);
