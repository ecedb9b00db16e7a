// The text field: what ends up in the caller's buffer, what it returns, what it draws.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "IO/text_field.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "support/screen_checks.h"

namespace {

using namespace std::string_view_literals;
using platform::keys::Backspace;
using platform::keys::Enter;
using platform::keys::Esc;
using platform::keys::F1;
using namespace screen_checks;

// A keystroke whose character code is 255: the read yields the code that ends every field.
constexpr std::uint16_t kCode255 = 0x00FF;

constexpr int kX = 100, kY = 50;
constexpr int kCellTop = kY - 4; // vertical centre: the cell's top edge is 4 above y
constexpr int kInk = 14, kPaper = 5;
constexpr std::size_t kBufferBytes = 8;

struct FieldCase {
    const char* name;
    std::vector<std::uint16_t> keys; // nothing more after them: the read then yields 255
    int len;
    std::string_view buffer; // all kBufferBytes bytes after the field, from "ZZZZZZZZ"
    bool returnsNull;
};

const FieldCase kFieldCases[] = {
    {"PlainText", {'a', 'b', 'c', Enter}, 8, "abc\0ZZZZ"sv, false},
    {"FullFieldIgnoresThenBackspaceRemovesFourth",
     {'a', 'b', 'c', 'd', 'e', Backspace, Enter},
     5,
     "abc\0\0ZZZ"sv,
     false},
    {"BackspaceOnEmptyFieldDoesNothing", {Backspace, 'a', Enter}, 8, "a\0ZZZZZZ"sv, false},
    {"EnterAtOnceGivesEmptyText", {Enter}, 8, "\0ZZZZZZZ"sv, false},
    {"EscIsStored", {'a', Esc, Enter}, 8, "a\x1b\0ZZZZZ"sv, false},
    {"FunctionKeyStoredAsZeroThenScanCode", {F1, Enter}, 8, "\0;\0ZZZZZ"sv, false},
    {"CodePage866BytesAreStored", {0x86, 0xEF, Enter}, 8, "\x86\xef\0ZZZZZ"sv, false},
    {"Code255FirstLeavesBufferUntouched", {kCode255}, 8, "ZZZZZZZZ"sv, true},
    {"NoInputLeftLeavesBufferUntouched", {}, 8, "ZZZZZZZZ"sv, true},
    {"Code255AfterCharactersEndsLikeEnter", {'a', 'b', kCode255}, 8, "ab\0ZZZZZ"sv, false},
    {"NoInputLeftAfterCharactersEndsLikeEnter", {'a', 'b'}, 8, "ab\0ZZZZZ"sv, false},
    {"Code255AfterAllErasedReturnsNull",
     {'a', 'b', Backspace, Backspace, kCode255},
     8,
     "\0\0\0ZZZZZ"sv,
     true},
    {"SizeOneAcceptsNothing", {'a', 'b', Enter}, 1, "\0ZZZZZZZ"sv, false},
};

class FieldContent : public EditorScreen, public ::testing::WithParamInterface<FieldCase> {};

// The keys waiting, and a buffer of kBufferBytes 'Z's for a field to read them into.
std::array<char, kBufferBytes> pushedWithBuffer(const std::vector<std::uint16_t>& keys) {
    for (std::uint16_t k : keys)
        platform::pushKeystroke(k);
    std::array<char, kBufferBytes> buffer;
    buffer.fill('Z');
    return buffer;
}

TEST_P(FieldContent, BufferAndResult) {
    const FieldCase& c = GetParam();
    std::array<char, kBufferBytes> buffer = pushedWithBuffer(c.keys);
    char* result = getgtext(kX, kY, buffer.data(), c.len);
    EXPECT_EQ(std::string_view(buffer.data(), buffer.size()), c.buffer);
    if (c.returnsNull)
        EXPECT_EQ(result, nullptr);
    else
        EXPECT_EQ(result, buffer.data());
}

// Cases print as their names in test listings.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(TextField, FieldContent, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name field: Esc and the end of input cancel; the count tells a stored 0 from the end.
struct NameFieldCase {
    const char* name;
    std::vector<std::uint16_t> keys; // nothing more after them: input has ended
    int result;
    std::string_view buffer; // all kBufferBytes bytes after the field, from "ZZZZZZZZ"
};

const NameFieldCase kNameFieldCases[] = {
    {"EnterGivesTheCount", {'a', 'b', Enter}, 2, "ab\0ZZZZZ"sv},
    {"EscCancels", {'a', Esc, 'b', Enter}, kFieldCancelled, "a\0ZZZZZZ"sv},
    {"EndOfInputCancels", {'a', 'b'}, kFieldCancelled, "ab\0ZZZZZ"sv},
    {"AStoredZeroCounts", {'a', F1, Enter}, 3, "a\0;\0ZZZZ"sv},
    {"BackspaceThenEnter", {'a', 'b', Backspace, Enter}, 1, "a\0\0ZZZZZ"sv},
};

class NameField : public EditorScreen, public ::testing::WithParamInterface<NameFieldCase> {};

TEST_P(NameField, CountAndBuffer) {
    const NameFieldCase& c = GetParam();
    std::array<char, kBufferBytes> buffer = pushedWithBuffer(c.keys);
    EXPECT_EQ(getgname(kX, kY, buffer.data(), 8), c.result);
    EXPECT_EQ(std::string_view(buffer.data(), buffer.size()), c.buffer);
}

void PrintTo(const NameFieldCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(TextField, NameField, ::testing::ValuesIn(kNameFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

using NameFieldEsc = EditorScreen;

TEST_F(NameFieldEsc, LeavesTheKeysAfterItUnread) {
    pushKeys({'a', Esc, 'q'});
    char buffer[8] = "";
    EXPECT_EQ(getgname(kX, kY, buffer, sizeof buffer), kFieldCancelled);
    EXPECT_EQ(platform::getch(), 'q');
}

class TextField : public EditorScreen {
  protected:
    void SetUp() override {
        EditorScreen::SetUp();
        settextjustify(LEFT_TEXT, CENTER_TEXT);
        setcolor(kInk);
        setfillstyle(SOLID_FILL, kPaper);
    }
    char buffer[8] = "";
};

TEST_F(TextField, KeysAfterEnterStayInTheBuffer) {
    pushKeys({'a', Enter, 'q'});
    getgtext(kX, kY, buffer, sizeof buffer);
    EXPECT_EQ(platform::getch(), 'q');
}

TEST_F(TextField, CharacterKIsDrawnAtXPlusKPlusOneCells) {
    pushKeys({'A', 'B', Enter});
    getgtext(kX, kY, buffer, sizeof buffer);
    // Nothing is drawn in the cell at x itself.
    EXPECT_TRUE(areaIs({kX, kCellTop, kX + 7, kCellTop + 7}, kSentinel));
    EXPECT_TRUE(textIs(kX + 8, kCellTop, "AB", kInk, kSentinel));
    EXPECT_EQ(getcolor(), kInk);
}

TEST_F(TextField, BackspaceCoversTheLastCellInTheFillColourAndRestoresTheDrawingColour) {
    // EGA values are passed through: 61 shows as light magenta (13).
    setfillstyle(SOLID_FILL, 61);
    setcolor(62);
    pushKeys({'A', 'B', Backspace, Enter});
    getgtext(kX, kY, buffer, sizeof buffer);
    EXPECT_TRUE(textIs(kX + 8, kCellTop, "A", 14, kSentinel));
    EXPECT_TRUE(areaIs({kX + 16, kCellTop, kX + 23, kCellTop + 7}, 13));
    EXPECT_TRUE(areaIs({kX + 24, kCellTop, kX + 31, kCellTop + 7}, kSentinel));
    EXPECT_EQ(drawingState().color, 62);
    EXPECT_EQ(drawingState().fillColor, 61);
}

TEST_F(TextField, RetypedCharacterIsDrawnInTheCoveredCell) {
    pushKeys({'A', 'B', Backspace, 'C', Enter});
    getgtext(kX, kY, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "AC");
    EXPECT_TRUE(textIs(kX + 8, kCellTop, "A", kInk, kSentinel));
    // The cell of C keeps the block around the glyph.
    EXPECT_TRUE(textIs(kX + 16, kCellTop, "C", kInk, kPaper));
}

TEST_F(TextField, IgnoredKeysDrawNothing) {
    // Backspace on an empty field, and characters beyond a full field.
    const platform::Framebuffer before = platform::activeFramebuffer();
    pushKeys({Backspace, Enter});
    getgtext(kX, kY, buffer, sizeof buffer);
    EXPECT_TRUE(std::ranges::equal(platform::activeFramebuffer().pixels(), before.pixels()));

    pushKeys({'A', 'B', 'C', Enter});
    getgtext(kX, kY, buffer, 2);
    EXPECT_STREQ(buffer, "A");
    EXPECT_TRUE(areaIs({kX + 16, kCellTop, kX + 31, kCellTop + 7}, kSentinel));
}

TEST_F(TextField, LeavesTheCursorAlone) {
    pushKeys({'A', Backspace, Enter});
    getgtext(kX, kY, buffer, sizeof buffer);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
}

} // namespace
