#pragma once
// Screen and keyboard helpers for the tests of the text field and the dialogs: a fresh
// 640 x 480 screen with the editor's background and a shown cursor, keystrokes pushed in
// advance, and exact checks of rectangles and of text cells against the font.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/framebuffer.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace dlg_test {

struct Box {
    int l, t, r, b; // corners included
    bool contains(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
};

inline int px(int x, int y) {
    return platform::activeFramebuffer().at(x, y);
}

// Every pixel of `box` has colour index `color`.
inline ::testing::AssertionResult boxIs(Box box, int color) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = box.t; y <= box.b; ++y)
        for (int x = box.l; x <= box.r; ++x)
            if (px(x, y) != color && wrong++ == 0)
                first << " first at (" << x << ", " << y << ") = " << px(x, y);
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels of (" << box.l << ", " << box.t << ")-(" << box.r << ", " << box.b
           << ") are not " << color << ";" << first.str();
}

// Over the whole screen: pixels in one of `boxes` are `inside`, all others `outside`.
inline ::testing::AssertionResult onlyBoxesAre(std::initializer_list<Box> boxes, int inside,
                                               int outside) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            bool in = false;
            for (const Box& b : boxes)
                in = in || b.contains(x, y);
            const int want = in ? inside : outside;
            if (px(x, y) != want && wrong++ == 0)
                first << " first at (" << x << ", " << y << ") = " << px(x, y) << ", not " << want;
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong;" << first.str();
}

inline bool glyphBit(char c, int row, int column) {
    return (platform::kFont8x8[8 * std::size_t(std::uint8_t(c)) + std::size_t(row)] &
            (0x80 >> column)) != 0;
}

// The 8 x 8 cells of `text` from (left, top): the font's set pixels are `fg` and the others
// `bg`; a `bg` of -1 checks the set pixels only.
inline ::testing::AssertionResult textIs(int left, int top, std::string_view text, int fg,
                                         int bg = -1) {
    int wrong = 0, set = 0;
    std::ostringstream first;
    for (std::size_t j = 0; j < text.size(); ++j)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const int x = left + 8 * int(j) + c, y = top + r;
                const bool on = glyphBit(text[j], r, c);
                set += on;
                if (!on && bg < 0)
                    continue;
                const int want = on ? fg : bg;
                if (px(x, y) != want && wrong++ == 0)
                    first << " first at (" << x << ", " << y << ") = " << px(x, y) << ", not "
                          << want;
            }
    if (set == 0 && !text.empty())
        return ::testing::AssertionFailure() << "the font sets no pixel of this text";
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong;" << first.str();
}

// A whole screen as it should look, built from the coordinates alone: rectangles filled in
// order over `background`, then the set pixels of each text's glyphs.
struct Fill {
    Box box;
    int color;
};
struct Text {
    int left, top; // the first cell's top left corner
    std::string_view text;
    int color;
};
inline platform::Framebuffer expectedScreen(int background, const std::vector<Fill>& fills,
                                            const std::vector<Text>& texts) {
    platform::Framebuffer fb;
    fb.fill(std::uint8_t(background));
    for (const Fill& f : fills)
        fb.fillRect(f.box.l, f.box.t, f.box.r, f.box.b, std::uint8_t(f.color & 15));
    for (const Text& t : texts)
        for (std::size_t j = 0; j < t.text.size(); ++j)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyphBit(t.text[j], r, c))
                        fb.set(t.left + 8 * int(j) + c, t.top + r, std::uint8_t(t.color & 15));
    return fb;
}

// The active framebuffer equals `expected` pixel for pixel over the screen.
inline ::testing::AssertionResult screenIs(const platform::Framebuffer& expected) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
            if (px(x, y) != expected.at(x, y) && wrong++ == 0)
                first << " first at (" << x << ", " << y << ") = " << px(x, y) << ", not "
                      << int(expected.at(x, y));
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong;" << first.str();
}

// Keystrokes as the BIOS gives them; characters with the scan code 0.
inline void pushKeys(std::initializer_list<std::uint16_t> keystrokes) {
    for (std::uint16_t k : keystrokes)
        platform::pushKeystroke(k);
}
inline void pushText(std::string_view cp866Text) {
    for (char c : cp866Text)
        platform::pushKeystroke(std::uint8_t(c));
}

inline constexpr std::uint16_t kEnter = 0x1C0D, kBackspace = 0x0E08, kEsc = 0x011B, kF1 = 0x3B00,
                               kShiftF1 = 0x5400;
// A keystroke whose character code is 255: the read yields the code that ends every field.
inline constexpr std::uint16_t kCode255 = 0x00FF;

// The colour the tests fill the screen with: no dialog uses light red.
inline constexpr int kSentinel = 12;

// A started screen as the editor has it: background colour light blue, the cursor shown
// (counter 0), no host attached, no keystroke waiting. The screen is filled with a colour
// that no dialog uses so that what a drawing touches stands out.
class DialogScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::attachHost(nullptr);
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        setbkcolor(9);
        platform::clearKeyboard();
        platform::setMousePresent(true);
        platform::mouseReset();
        platform::mouseShowCursor();
        platform::activeFramebuffer().fill(kSentinel);
    }
    void TearDown() override {
        platform::attachHost(nullptr);
        platform::clearKeyboard();
    }
};

} // namespace dlg_test
