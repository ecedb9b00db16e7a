/*
 * Drives CMsgBox with prepared keystrokes and compares the screen, the mouse cursor counter and
 * the drawing state with fixed values. CMsgBox returns only once a key ends the box, so each test
 * supplies its keys before the call: as steps of a HeadlessHost where the box must be looked at
 * while it is up, otherwise through pushKeystroke. Where pixels are compared, the screen is first
 * filled with kSentinel, so that drawing outside the expected areas shows.
 */
#include "screen/message_box.h"

#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "IO/keyboard_mouse.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "support/screen_checks.h"

namespace {

using namespace screen_checks;

namespace keys = platform::keys;

using MessageBoxTest = FreshScreen;

// "Нет элементов." is 14 bytes: half width 4 * 14 + 7 = 63 around column 319.
constexpr Rect kBox{256, 214, 382, 264};
constexpr int kTextLeft = 263, kTextTop = 235; // (left + 7, 239) centred vertically

::testing::AssertionResult boxIsUp(std::string_view text) {
    // The text cells also hold colour 10, so the red check leaves them out and textIs compares
    // them.
    const Rect cells = textArea(kTextLeft, kTextTop, text.size());
    for (int y = kBox.t; y <= kBox.b; ++y)
        for (int x = kBox.l; x <= kBox.r; ++x)
            if (!cells.contains(x, y) && px(x, y) != 4)
                return ::testing::AssertionFailure() << "box not red at " << x << ", " << y;
    if (auto r = textIs(kTextLeft, kTextTop, text, 10, 4); !r)
        return r;
    // The shadow is five pixels wide and starts five pixels in from the corner: the box ends at
    // 382 and 264, the shadow at 387 and 269.
    struct Part {
        Rect area;
        int color;
        const char* what;
    };
    const Part around[] = {
        {{383, 219, 387, 269}, 8, "right shadow"},
        {{261, 265, 382, 269}, 8, "bottom shadow"},
        // The corners the shadow leaves out, and the row and column past it.
        {{256, 265, 260, 269}, kSentinel, "lower left corner"},
        {{383, 214, 387, 218}, kSentinel, "upper right corner"},
        {{255, 214, 255, 270}, kSentinel, "left of the box"},
        {{256, 270, 388, 270}, kSentinel, "below the shadow"},
    };
    for (const Part& p : around)
        if (auto r = areaIs(p.area, p.color); !r)
            return r << " (" << p.what << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(MessageBoxTest, BoxStaysUpOverOtherKeysWithTheCursorHiddenUntilEnter) {
    platform::HeadlessHost host;
    fillSentinel();
    platform::mouseShowCursor();
    const char* message = "Нет элементов."_cp866;
    // One byte per character in code page 866; in UTF-8 the same text would take 26 and kBox would
    // not fit.
    ASSERT_EQ(std::strlen(message), 14u);

    int looks = 0;
    auto look = [&] {
        ++looks;
        EXPECT_TRUE(boxIsUp(message));
        EXPECT_LT(platform::mouseCursorCounter(), 0);
    };
    host.then(look).key(keys::Space).then(look).key(0x1E61 /* 'a' */).then(look);
    host.key(keys::F1).then(look).key(keys::Enter);
    // Runs only if the box asks for more after Enter; otherwise it is the one step left over.
    host.then([] { ADD_FAILURE() << "the box did not end at Enter"; });
    platform::attachHost(&host);
    CMsgBox(1, message);
    platform::attachHost(nullptr);

    EXPECT_EQ(looks, 4);
    EXPECT_EQ(host.stepsLeft(), 1u);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
    // The erased rectangle includes the two corners the shadow left out: they turn from kSentinel
    // to 9 as well.
    EXPECT_TRUE(onlyAreas({{256, 214, 387, 269}}, 9, kSentinel));
}

TEST_F(MessageBoxTest, OnlyKeysWithLowByte13Or27EndTheBox) {
    struct Case {
        const char* what;
        std::uint16_t key;
        bool ends;
    };
    // The high byte must not matter: 0x320D and 0xE00D both end in 0x0D, which is 13, while 0x0D3D
    // has 13 only as its high byte.
    const Case cases[] = {
        {"Enter", keys::Enter, true},
        {"Esc", keys::Esc, true},
        {"Ctrl+M", 0x320D, true},
        {"keypad Enter", 0xE00D, true},
        {"Ctrl+[", 0x1A1B, true},
        {"Space", keys::Space, false},
        {"'a'", 0x1E61, false},
        {"F1", keys::F1, false},
        {"Backspace", keys::Backspace, false},
        {"'=' (scan code 13)", 0x0D3D, false},
        {"nothing at all", 0x0000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that ends the box at its first key leaves its Enter queued, and that Enter would
        // end the next case's box too early.
        platform::clearKeyboard();
        // After a key that ends the box 'x' is still waiting; after one that does not, the
        // box reads on and ends at the Enter, which consumes 'x' in the first case only.
        platform::pushKeystroke(c.key);
        if (c.ends) {
            platform::pushKeystroke(0x2D78); // 'x'
            platform::pushKeystroke(keys::Enter);
        } else {
            platform::pushKeystroke(keys::Enter);
            platform::pushKeystroke(0x2D78);
        }
        CMsgBox(1, "Нет элементов."_cp866);
        EXPECT_EQ(getKey(), 'x');
    }
}

TEST_F(MessageBoxTest, ErasesBoxAndShadowAndSizesByByteLength) {
    struct Case {
        const char* text;
        int left, right;
    };
    // With 23 bytes the half width is 4 * 23 + 7 = 99, so 220 to 418; with no text it is 7, so 312
    // to 326.
    const Case cases[] = {
        {"Нет элементов."_cp866, 256, 382},
        {"Этот элемент последний."_cp866, 220, 418},
        {"Ошибка создания файла."_cp866, 224, 414},
        {"", 312, 326},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right - c.left);
        fillSentinel();
        platform::clearKeyboard();
        platform::pushKeystroke(keys::Esc);
        platform::pushKeystroke(keys::Enter); // should Esc fail to end the box
        // A colour and a fill colour other than the expected 63, so the state checked below has to
        // come from CMsgBox.
        setcolor(4);
        setfillstyle(SOLID_FILL, 2);
        CMsgBox(1, c.text);
        EXPECT_TRUE(onlyAreas({{c.left, 214, c.right + 5, 269}}, 9, kSentinel));
        EXPECT_EQ(drawingState(), (DrawingState{63, SOLID_FILL, 63, LEFT_TEXT, CENTER_TEXT}));
    }
}

TEST_F(MessageBoxTest, PairsTheCursor) {
    // The Enter is queued inside the callback so that each call of it has a key to end its box.
    withCursorHiddenAndShown([](int before) {
        platform::pushKeystroke(keys::Enter);
        CMsgBox(1, "Файл не найден."_cp866);
        EXPECT_EQ(platform::mouseCursorCounter(), before);
    });
}

} // namespace
