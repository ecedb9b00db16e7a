// The lower case the search compares in: every byte of code page 866 against the Unicode
// character it stands for.

#include "CLIB/records/element_search.h"

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"

namespace {

// The small letter of a Latin or Cyrillic capital, from the code points alone.
char32_t lowerLetter(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + (U'a' - U'A');
    if (c >= 0x0410 && c <= 0x042F) // А..Я
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F) // Ѐ..Џ: Ё, Є, Ї, Ў among them
        return c + 0x50;
    return c;
}

TEST(ElementSearch, EveryByteLowersAsTheCharacterItStandsFor) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = cp866::toUnicode(std::uint8_t(byte));
        EXPECT_EQ(int(lowerCaseCp866(static_cast<unsigned char>(byte))),
                  cp866::fromUnicode(lowerLetter(c)))
            << "byte " << byte;
    }
}

} // namespace
