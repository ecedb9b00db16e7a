#pragma once
// Pixel checks for the screen drawings: a fresh 640 x 480 screen per test, exact colours
// over rectangles, and text cells compared glyph by glyph with the font.

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/font.h"
#include "platform/framebuffer.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace scr_test {

// The colour FreshScreen::fillSentinel paints, absent from every drawing under test.
inline constexpr int kSentinel = 12;

struct Rect {
    int l, t, r, b; // corners included
    bool contains(int x, int y) const { return x >= l && x <= r && y >= t && y <= b; }
};

inline int px(int x, int y) {
    return platform::activeFramebuffer().at(x, y);
}

// Every pixel of `area` has colour index `color`.
inline ::testing::AssertionResult areaIs(Rect area, int color) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = area.t; y <= area.b; ++y)
        for (int x = area.l; x <= area.r; ++x)
            if (px(x, y) != color && wrong++ == 0)
                first << " first at (" << x << ", " << y << ") = " << px(x, y);
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels are not " << color << ";" << first.str();
}

// Over the whole screen: pixels inside one of `areas` are `inside`, all others `outside`.
inline ::testing::AssertionResult onlyAreas(std::initializer_list<Rect> areas, int inside,
                                            int outside) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            bool in = false;
            for (const Rect& a : areas)
                in = in || a.contains(x, y);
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

// The 8 x 8 cells of `text` from (left, top): the font's set pixels are `fg`, the others `bg`.
inline ::testing::AssertionResult textCells(int left, int top, std::string_view text, int fg,
                                            int bg) {
    int wrong = 0, set = 0;
    std::ostringstream first;
    for (std::size_t j = 0; j < text.size(); ++j)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const int x = left + 8 * int(j) + c, y = top + r;
                const bool on = glyphBit(text[j], r, c);
                set += on;
                if (px(x, y) != (on ? fg : bg) && wrong++ == 0)
                    first << " first at (" << x << ", " << y << ") = " << px(x, y) << ", not "
                          << (on ? fg : bg);
            }
    if (set == 0 && !text.empty())
        return ::testing::AssertionFailure() << "the font sets no pixel of this text";
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels wrong;" << first.str();
}

// Is (x, y) inside the cells of a text of `length` characters at (left, top)?
inline bool inText(int x, int y, int left, int top, std::size_t length) {
    return x >= left && x < left + 8 * int(length) && y >= top && y < top + 8;
}

// A freshly started screen, an empty keystroke buffer and a reset mouse (cursor hidden,
// counter -1) for every test; `sentinel` fills the screen first so that what a drawing
// touches stands out from what it leaves alone.
class FreshScreen : public ::testing::Test {
  protected:
    static constexpr int kSentinel = scr_test::kSentinel;

    void SetUp() override {
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        platform::clearKeyboard();
        platform::setMousePresent(true);
        platform::mouseReset();
    }
    void TearDown() override { platform::clearKeyboard(); }

    static void fillSentinel() { platform::activeFramebuffer().fill(kSentinel); }
};

} // namespace scr_test
