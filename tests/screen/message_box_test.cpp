#include "screen/message_box.h"

#include <cstring>
#include <string_view>

#include <gtest/gtest.h>

#include "IO/keyboard_mouse.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "support/scr_pixels.h"

namespace {

using scr_test::areaIs;
using scr_test::onlyAreas;
using scr_test::px;
using scr_test::Rect;
using scr_test::textCells;

namespace keys = platform::keys;

class MessageBoxTest : public scr_test::FreshScreen {
  protected:
    void TearDown() override {
        platform::attachHost(nullptr);
        FreshScreen::TearDown();
    }
};

// "Нет элементов." is 14 bytes: half width 4 * 14 + 7 = 63 around column 319.
constexpr Rect kBox{256, 214, 382, 264};
constexpr int kTextLeft = 263, kTextTop = 235; // (left + 7, 239) centred vertically

::testing::AssertionResult boxIsUp(std::string_view text) {
    for (int y = kBox.t; y <= kBox.b; ++y)
        for (int x = kBox.l; x <= kBox.r; ++x)
            if (!scr_test::inText(x, y, kTextLeft, kTextTop, text.size()) && px(x, y) != 4)
                return ::testing::AssertionFailure() << "box not red at " << x << ", " << y;
    if (auto r = textCells(kTextLeft, kTextTop, text, 10, 4); !r)
        return r;
    if (auto r = areaIs({383, 219, 387, 269}, 8); !r)
        return r << " (right shadow)";
    if (auto r = areaIs({261, 265, 382, 269}, 8); !r)
        return r << " (bottom shadow)";
    // The corners the shadow leaves out, and the row and column past it.
    if (auto r = areaIs({256, 265, 260, 269}, scr_test::kSentinel); !r)
        return r << " (lower left corner)";
    if (auto r = areaIs({383, 214, 387, 218}, scr_test::kSentinel); !r)
        return r << " (upper right corner)";
    if (auto r = areaIs({255, 214, 255, 270}, scr_test::kSentinel); !r)
        return r << " (left of the box)";
    if (auto r = areaIs({256, 270, 388, 270}, scr_test::kSentinel); !r)
        return r << " (below the shadow)";
    return ::testing::AssertionSuccess();
}

TEST_F(MessageBoxTest, BoxStaysUpOverOtherKeysWithTheCursorHiddenUntilEnter) {
    platform::HeadlessHost host;
    fillSentinel();
    platform::mouseShowCursor();
    const char* message = "Нет элементов."_cp866;
    ASSERT_EQ(std::strlen(message), 14u);

    int looks = 0;
    auto look = [&] {
        ++looks;
        EXPECT_TRUE(boxIsUp(message));
        EXPECT_LT(platform::mouseCursorCounter(), 0);
    };
    host.then(look).key(keys::Space).then(look).key(0x1E61 /* 'a' */).then(look);
    host.key(keys::F1).then(look).key(keys::Enter);
    host.then([] { ADD_FAILURE() << "the box did not end at Enter"; });
    platform::attachHost(&host);
    CMsgBox(1, message);
    platform::attachHost(nullptr);

    EXPECT_EQ(looks, 4);
    EXPECT_EQ(host.stepsLeft(), 1u);
    EXPECT_EQ(platform::mouseCursorCounter(), 0);
    EXPECT_TRUE(onlyAreas({{256, 214, 387, 269}}, 9, kSentinel));
}

TEST_F(MessageBoxTest, OnlyKeysWithLowByte13Or27EndTheBox) {
    struct Case {
        const char* what;
        std::uint16_t key;
        bool ends;
    };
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
        setcolor(4);
        setfillstyle(SOLID_FILL, 2);
        CMsgBox(1, c.text);
        EXPECT_TRUE(onlyAreas({{c.left, 214, c.right + 5, 269}}, 9, kSentinel));
        EXPECT_EQ(getcolor(), 63);
        fillsettingstype fill{};
        getfillsettings(&fill);
        EXPECT_EQ(fill.pattern, SOLID_FILL);
        EXPECT_EQ(fill.color, 63);
        textsettingstype text{};
        gettextsettings(&text);
        EXPECT_EQ(text.horiz, LEFT_TEXT);
        EXPECT_EQ(text.vert, CENTER_TEXT);
    }
}

TEST_F(MessageBoxTest, PairsTheCursor) {
    for (bool shown : {false, true}) {
        platform::mouseReset();
        if (shown)
            platform::mouseShowCursor();
        const int before = platform::mouseCursorCounter();
        platform::pushKeystroke(keys::Enter);
        CMsgBox(1, "Файл не найден."_cp866);
        EXPECT_EQ(platform::mouseCursorCounter(), before);
    }
}

} // namespace
