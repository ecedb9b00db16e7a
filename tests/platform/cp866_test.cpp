/*
 * Checks the conversions between code page 866, UTF-8 and Unicode, and the _cp866 literals.
 * Expected values are written as raw bytes, so the literals and the run-time functions are held to
 * the same table. Text that cannot be converted must shrink and clear the lossless flag.
 */
#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"

namespace {

// Takes unsigned char because values such as 0x8D would be a narrowing error in a braced list of
// signed char.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

TEST(Cp866, LiteralsAreCodePageBytesOneACharacter) {
    struct Case {
        const char* literal;
        std::string expected;
    };
    const Case cases[] = {
        {"Нет элементов."_cp866,
         bytes({0x8D, 0xA5, 0xE2, ' ', 0xED, 0xAB, 0xA5, 0xAC, 0xA5, 0xAD, 0xE2, 0xAE, 0xA2, '.'})},
        {"Файл"_cp866, bytes({0x94, 0xA0, 0xA9, 0xAB})},
        {"АЯапрявЁё"_cp866, bytes({0x80, 0x9F, 0xA0, 0xAF, 0xE0, 0xEF, 0xA2, 0xF0, 0xF1})},
        {"№ █░"_cp866, bytes({0xFC, ' ', 0xDB, 0xB0})},
        {"F1 ok"_cp866, "F1 ok"},
        {""_cp866, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cp866::toUtf8(c.expected));
        EXPECT_EQ(std::string(c.literal), c.expected);
        EXPECT_EQ(std::strlen(c.literal), c.expected.size());
    }
    // Twelve letters, a space and a full stop: 14 bytes here, though 26 in UTF-8.
    EXPECT_EQ(std::strlen("Нет элементов."_cp866), 14u);
    EXPECT_EQ(std::strlen("Редактор условных графических обозначений"_cp866), 41u);
}

TEST(Cp866, EveryByteSurvivesARoundTripThroughUtf8) {
    // Starts at 1; the loop over single bytes below covers 0 too.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string utf8 = cp866::toUtf8(all);
    // Starts as the opposite of the expected result, so the check passes only if fromUtf8 writes
    // the flag.
    bool lossless = false;
    EXPECT_EQ(cp866::fromUtf8(utf8, &lossless), all);
    EXPECT_TRUE(lossless);
    // Two bytes sharing one code point would fail here, as only one could come back.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(cp866::fromUnicode(cp866::toUnicode(std::uint8_t(b))), b) << b;
}

TEST(Cp866, Utf8OfTheHighHalf) {
    EXPECT_EQ(cp866::toUtf8(bytes({0x8D, 0xA5, 0xE2})), "Нет");
    EXPECT_EQ(cp866::toUtf8(bytes({0xF0, 0xF1, 0xFC, 0xFF})), "Ёё№\u00A0");
    EXPECT_EQ(cp866::toUtf8(bytes({0xC9, 0xCD, 0xBB})), "╔═╗");
}

TEST(Cp866, CharactersTheCodePageLacksAreDroppedAndReported) {
    struct Case {
        std::string_view utf8;
        std::string expected;
    };
    // The literal after \xFF is split because a hex escape takes all hex digits that follow, and b
    // is one. In "\xD0\x41" only the lead byte is dropped; 0x41 survives as A.
    const Case cases[] = {
        {"A€B", "AB"},                // the euro sign
        {"日本", ""},                 // no CJK at all
        {"Ж😀ж", bytes({0x86, 0xA6})}, // four-byte sequence
        {"a\xFF"
         "b",
         "ab"},            // not UTF-8
        {"x\xD0", "x"},    // cut-off sequence
        {"\xD0\x41", "A"}, // lead byte without its continuation
        {"ä", ""},         // Latin-1 letters are not in code page 866
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        bool lossless = true;
        EXPECT_EQ(cp866::fromUtf8(c.utf8, &lossless), c.expected);
        EXPECT_FALSE(lossless);
    }
    bool lossless = false;
    EXPECT_EQ(cp866::fromUtf8("Нет", &lossless), bytes({0x8D, 0xA5, 0xE2}));
    EXPECT_TRUE(lossless);
    // -1 lies outside 0 to 255, so it cannot be mistaken for a byte.
    EXPECT_EQ(cp866::fromUnicode(0x20AC), -1);
}

} // namespace
