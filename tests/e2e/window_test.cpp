// The shipped program in a real X server: what its window shows, how keys, clicks and the
// window's close button reach it, and how it ends.

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/x_session.h"
#include "platform/cp866.h"
#include "platform/headless_host.h"
#include "shell/title.h"

namespace {

using namespace std::chrono_literals;
using e2e::hex;
using e2e::Rgb24;
using e2e::Screen;
using e2e::WindowInfo;
using e2e::XServer;
using platform::HeadlessHost;

constexpr Rgb24 kLightBlue = 0x5555FF, kDarkGrey = 0x555555, kWhite = 0xFFFFFF,
                kLightGrey = 0xAAAAAA, kLightCyan = 0x55FFFF;

// The status bar (0, 460)-(639, 479) and the title's text cells inside it.
constexpr int kBarTop = 460;
constexpr int kTitleLeft = 20, kTitleRight = 350, kTitleTop = 466, kTitleBottom = 473;

// The "Файл" button of the menu bar; its File submenu drops below it.
constexpr int kFileButtonX = 40, kFileButtonY = 20;

// The entry dialog's type-name field, where New puts the first typed text.
constexpr int kTypeFieldLeft = 322, kTypeFieldTop = 100, kTypeFieldRight = 470,
              kTypeFieldBottom = 114;

// The screen as the editor draws it after `script`, run on the scripted host in this process;
// the window must show the same pixels.
Screen headlessScreen(const std::function<void(HeadlessHost&)>& script) {
    HeadlessHost host;
    script(host);
    return e2e::editorScreen(host);
}

// Pixels of the text typed into the type-name field: green on the magenta dialog.
int typeFieldInk(const Screen& screen) {
    constexpr std::uint8_t kGreen = 2;
    int ink = 0;
    for (int y = kTypeFieldTop; y <= kTypeFieldBottom; ++y)
        for (int x = kTypeFieldLeft; x <= kTypeFieldRight; ++x)
            ink += screen.fb.at(x, y) == kGreen;
    return ink;
}

class WindowTest : public e2e::ProgramTest {
  protected:
    // An X server of `width` x `height`, the editor started on it and its window up.
    void startEditor(int width = 640, int height = 480) {
        ASSERT_NO_FATAL_FAILURE(startServer(width, height));
        startProgram();
    }
};

TEST_F(WindowTest, OpensOnTheWholeScreenOfAMatchingDisplayWithItsTitle) {
    startEditor();
    EXPECT_EQ(window_.x, 0);
    EXPECT_EQ(window_.y, 0);
    EXPECT_EQ(window_.width, 640);
    EXPECT_EQ(window_.height, 480);
    EXPECT_EQ(window_.title, kTitleUtf8);
}

TEST_F(WindowTest, StartUpScreenShowsBackgroundAndStatusBar) {
    startEditor();
    struct Spot {
        int x, y;
        Rgb24 color;
        const char* what;
    };
    const Spot spots[] = {
        {300, 300, kLightBlue, "background"},   {0, 460, kDarkGrey, "bar's outer edge"},
        {1, 470, kDarkGrey, "bar's left edge"}, {638, 470, kWhite, "bar's right edge"},
        {100, 478, kWhite, "bar's lower edge"}, {300, 465, kLightGrey, "bar's face"},
        {639, 479, kWhite, "last pixel"},
    };
    for (const Spot& s : spots)
        EXPECT_TRUE(x_->waitForPixel(s.x, s.y, s.color))
            << s.what << " at (" << s.x << "," << s.y << ") is " << hex(x_->pixel(s.x, s.y))
            << ", not " << hex(s.color);

    // The title: light cyan strokes on the bar's face, and nowhere else in the bar.
    auto bar = x_->capture(0, kBarTop, 640, 480 - kBarTop);
    int inside = 0, outside = 0;
    for (std::size_t i = 0; i < bar.size(); ++i) {
        int x = int(i) % 640, y = kBarTop + int(i) / 640;
        if (bar[i] != kLightCyan)
            continue;
        bool inTitle = x >= kTitleLeft && x <= kTitleRight && y >= kTitleTop && y <= kTitleBottom;
        ++(inTitle ? inside : outside);
    }
    EXPECT_GT(inside, 300) << "the title's 41 characters";
    EXPECT_EQ(outside, 0);
}

TEST_F(WindowTest, ShowsExactlyTheScreenTheEditorDraws) {
    startEditor();
    expectScreen(headlessScreen([](HeadlessHost&) {}));
}

TEST_F(WindowTest, DoubleScaleOnALargerDisplayWithEveryPixelASquare) {
    // 1400 x 1000 holds two times 640 x 480 but not three.
    startEditor(1400, 1000);
    EXPECT_EQ(window_.width, 1280);
    EXPECT_EQ(window_.height, 960);
    expectScreen(headlessScreen([](HeadlessHost&) {}), 2);

    // A click lands where the picture shows the button, whatever the scale.
    ASSERT_TRUE(x_->xdotool({"mousemove", std::to_string(window_.x + 2 * kFileButtonX),
                             std::to_string(window_.y + 2 * kFileButtonY), "click", "1"}));
    expectScreen(headlessScreen([](HeadlessHost& h) { h.click(kFileButtonX, kFileButtonY); }), 2);
}

TEST_F(WindowTest, ClickOnTheFileButtonOpensTheFileMenu) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(x_->xdotool(
        {"mousemove", std::to_string(kFileButtonX), std::to_string(kFileButtonY), "click", "1"}));
    Screen expected = headlessScreen([](HeadlessHost& h) { h.click(kFileButtonX, kFileButtonY); });
    // The File submenu is drawn below the bar: the click reached the program.
    ASSERT_NE(expected.at(kFileButtonX, 45), kLightBlue);
    expectScreen(expected);
}

TEST_F(WindowTest, KeysOpenAndCloseTheFileMenu) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(x_->xdotool({"key", "f"}));
    Screen open = headlessScreen([](HeadlessHost& h) { h.type("f"); });
    ASSERT_NE(open.at(kFileButtonX, 45), kLightBlue);
    expectScreen(open);

    ASSERT_TRUE(x_->xdotool({"key", "Escape"}));
    expectScreen(headlessScreen([](HeadlessHost& h) { h.type("f").key(platform::keys::Esc); }));
}

TEST_F(WindowTest, TypesIntoTheEntryDialog) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(x_->xdotool({"key", "F1"}));
    ASSERT_TRUE(x_->xdotool({"type", "74LS00"}));
    Screen expected =
        headlessScreen([](HeadlessHost& h) { h.key(platform::keys::F1).type("74LS00"); });
    ASSERT_GT(typeFieldInk(expected), 30) << "the six characters are drawn in the field";
    expectScreen(expected);

    // The window closing in the middle of the dialog ends every field; the element it made
    // is unsaved, so the editor asks first (its red box), and a second close ends it.
    x_->sendDeleteWindow(window_.id);
    ASSERT_TRUE(x_->waitForPixel(100, 220, e2e::rgb(4, 0)));
    x_->sendDeleteWindow(window_.id);
    expectExit(0);
}

TEST_F(WindowTest, RussianLayoutTypesCyrillicFromTheLetterKeys) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(e2e::runTool({"setxkbmap", "-layout", "ru"}, x_->environment()) == 0)
        << "setxkbmap could not choose the Russian layout";
    ASSERT_TRUE(x_->xdotool({"key", "F1"}));
    // The keys Q, W, E and Shift+A of a US keyboard (X key codes 24, 25, 26, 38): й, ц, у
    // and Ф with the Russian layout.
    ASSERT_TRUE(x_->xdotool({"key", "--delay", "20", "24", "25", "26", "shift+38"}));
    Screen expected =
        headlessScreen([](HeadlessHost& h) { h.key(platform::keys::F1).type("йцуФ"_cp866); });
    ASSERT_GT(typeFieldInk(expected), 20) << "the four characters are drawn in the field";
    expectScreen(expected);
}

struct Ending {
    const char* name;
    std::function<void(XServer&, const WindowInfo&)> act;
};

// The name alone in test listings.
void PrintTo(const Ending& c, std::ostream* out) {
    *out << c.name;
}

class EndingTest : public WindowTest, public testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, EndsWithStatusZero) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    GetParam().act(*x_, window_);
    expectExit(0);
    EXPECT_EQ(symed_->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, EndingTest,
    testing::Values(Ending{"F10",
                           [](XServer& x, const WindowInfo&) {
                               ASSERT_TRUE(x.xdotool({"key", "F10"}));
                           }},
                    // 'D' is the character whose code is F10's scan code.
                    Ending{"TypedD",
                           [](XServer& x, const WindowInfo&) {
                               ASSERT_TRUE(x.xdotool({"type", "D"}));
                           }},
                    Ending{"KeyToTheWindow",
                           [](XServer& x, const WindowInfo& w) {
                               // The editor ends on the key press and its window goes before
                               // xdotool sends the release to it, so xdotool may report a
                               // BadWindow: the exit status checked below is what shows the key
                               // arrived.
                               x.xdotool({"key", "--window", std::to_string(w.id), "F10"});
                           }},
                    Ending{"ExitButton",
                           [](XServer& x, const WindowInfo&) {
                               // "Выход", the third button of the menu bar.
                               ASSERT_TRUE(x.xdotool({"mousemove", "195", "20", "click", "1"}));
                           }},
                    Ending{"WindowClose",
                           [](XServer& x, const WindowInfo& w) { x.sendDeleteWindow(w.id); }}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// A display that is not there: one line on standard error and status 2.
struct NoDisplay {
    const char* name;
    std::string display; // empty: DISPLAY unset
};

// The name alone in test listings.
void PrintTo(const NoDisplay& c, std::ostream* out) {
    *out << c.name;
}

class NoDisplayTest : public testing::TestWithParam<NoDisplay> {};

std::string deadDisplay() {
    for (int n = 4000;; ++n)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}

TEST_P(NoDisplayTest, PrintsOneLineAndEndsWithStatusTwo) {
    std::string binary = e2e::symedBinary();
    ASSERT_FALSE(binary.empty()) << "SYMED_BINARY names the program to test";
    auto env = e2e::programEnvironment(nullptr);
    env["DISPLAY"] = GetParam().display;
    std::string error;
    auto symed = e2e::Process::start({binary}, env, &error);
    ASSERT_TRUE(symed) << error;
    ASSERT_NO_FATAL_FAILURE(e2e::expectExit(*symed, 2));
    std::string text = symed->stderrText();
    EXPECT_EQ(text.rfind("symed: cannot open a window: ", 0), 0u) << text;
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         testing::Values(NoDisplay{"Unset", ""}, NoDisplay{"Dead", deadDisplay()}),
                         [](const testing::TestParamInfo<NoDisplay>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
