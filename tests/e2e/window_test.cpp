// The shipped program in a real X server: what its window shows, how keys, clicks and the
// window's close button reach it, and how it ends.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "e2e/x_session.h"
#include "platform/draw/cp866.h"
#include "platform/headless/headless_host.h"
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

// A full-screen picture of 640 x 480 at the whole multiple `scale`, its top left corner at
// (`left`, `top`) on a display `width` wide: black all round it, and every screen pixel shown
// as a square of `scale` x `scale` display pixels all of its own colour. What is wrong, or
// empty when nothing is.
std::string fullScreenFaults(const std::vector<Rgb24>& display, int width, int left, int top,
                             int scale, const Screen& expected) {
    const int height = int(display.size()) / width;
    const int right = left + 640 * scale, bottom = top + 480 * scale;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb24 c = display[std::size_t(y * width + x)];
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            if (!inside && c != 0)
                return "the border at (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       hex(c);
            if (inside && c != expected.at((x - left) / scale, (y - top) / scale))
                return "display pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       hex(c) + ", not screen pixel (" + std::to_string((x - left) / scale) + "," +
                       std::to_string((y - top) / scale) + ")'s " +
                       hex(expected.at((x - left) / scale, (y - top) / scale));
        }
    return {};
}

class WindowTest : public e2e::ProgramTest {
  protected:
    // An X server of `width` x `height`, the editor started on it and its window up.
    void startEditor(int width = 640, int height = 480) {
        ASSERT_NO_FATAL_FAILURE(startServer(width, height));
        startProgram();
    }
    void startServer(int width = 640, int height = 480) {
        width_ = width;
        height_ = height;
        ProgramTest::startServer(width, height);
    }

    // Waits until the whole display shows `expected` full screen, at the largest whole
    // multiple that fits, in the middle; what is wrong, or empty. The display's pixels are
    // left in `display_`.
    std::string waitForFullScreen(const Screen& expected) {
        const int scale = std::min(width_ / 640, height_ / 480);
        const int left = (width_ - 640 * scale) / 2, top = (height_ - 480 * scale) / 2;
        std::string faults = "no picture";
        for (auto deadline = e2e::Clock::now() + 5s;
             !faults.empty() && e2e::Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
            display_ = x_->capture(0, 0, width_, height_);
            faults = display_.size() == std::size_t(width_ * height_)
                         ? fullScreenFaults(display_, width_, left, top, scale, expected)
                         : "the display cannot be read";
        }
        return faults;
    }

    int width_ = 0, height_ = 0;
    std::vector<Rgb24> display_;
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

// What `xprop` says of `property` of `window`, read in a UTF-8 locale: its one line, or
// empty when xprop failed.
std::string xprop(const XServer& x, Window window, const std::string& property) {
    auto env = x.environment();
    env["LC_ALL"] = "C.UTF-8";
    auto text = e2e::toolOutput({"xprop", "-id", std::to_string(window), property}, env);
    return text ? *text : std::string();
}

TEST_F(WindowTest, TellsTheWindowManagerItsMinimumSizeAndTitle) {
    if (!e2e::onPath("xprop"))
        GTEST_SKIP() << "xprop is needed to read the window's properties";
    startEditor();
    // A manager may not shrink the window below the screen, where the menu bar and the
    // status bar would be cut off.
    EXPECT_NE(xprop(*x_, window_.id, "WM_NORMAL_HINTS").find("minimum size: 640 by 480"),
              std::string::npos)
        << xprop(*x_, window_.id, "WM_NORMAL_HINTS");
    // The title reads the same to managers of the extended hints (UTF-8) and to the older
    // ones, which read WM_NAME in its own encoding (COMPOUND_TEXT for Cyrillic; UTF-8
    // bytes there typed as STRING show as Latin-1).
    const std::string quoted = std::string(" = \"") + kTitleUtf8 + "\"\n";
    EXPECT_EQ(xprop(*x_, window_.id, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING)" + quoted);
    EXPECT_EQ(xprop(*x_, window_.id, "WM_NAME"), "WM_NAME(COMPOUND_TEXT)" + quoted);
    EXPECT_EQ(xprop(*x_, window_.id, "WM_ICON_NAME"), "WM_ICON_NAME(COMPOUND_TEXT)" + quoted);
}

// Full screen shows whole pixels: the largest whole multiple that fits the display, centred
// on black, every screen pixel a square of display pixels of its own colour and no other
// colour anywhere. No window manager runs, so the window takes the display itself.
struct FullScreenCase {
    int width, height, scale;
};

void PrintTo(const FullScreenCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height;
}

class FullScreenTest : public WindowTest, public testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreenTest, ShowsTheLargestWholeMultipleCentredAndF11GoesBack) {
    const FullScreenCase& c = GetParam();
    const int kWidth = c.width, kHeight = c.height, scale = c.scale;
    const int kLeft = (kWidth - 640 * scale) / 2, kTop = (kHeight - 480 * scale) / 2;
    startEditor(kWidth, kHeight);
    const WindowInfo windowed = window_;
    ASSERT_TRUE(x_->waitForPixel(windowed.x + 300, windowed.y + 300, kLightBlue));
    const Screen expected = headlessScreen([](HeadlessHost&) {});

    ASSERT_TRUE(x_->xdotool({"key", "F11"}));
    ASSERT_EQ(waitForFullScreen(expected), "");

    // A click lands where the picture shows the button.
    ASSERT_TRUE(x_->xdotool({"mousemove", std::to_string(kLeft + kFileButtonX * scale),
                             std::to_string(kTop + kFileButtonY * scale), "click", "1"}));
    const Screen menu =
        headlessScreen([](HeadlessHost& h) { h.click(kFileButtonX, kFileButtonY); });
    ASSERT_EQ(waitForFullScreen(menu), "");
    ASSERT_TRUE(x_->xdotool({"key", "Escape"}));
    ASSERT_EQ(waitForFullScreen(expected), "");

    // F11 again: the window as it was, at its place, showing the screen pixel for pixel.
    ASSERT_TRUE(x_->xdotool({"key", "F11"}));
    ASSERT_TRUE(x_->waitForPixel(0, 0, x_->pixel(kWidth - 1, kHeight - 1), 5s))
        << "the display's corner is background again";
    auto back = x_->waitForWindow(symed_->pid());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, windowed.x);
    EXPECT_EQ(back->y, windowed.y);
    EXPECT_EQ(back->width, windowed.width);
    EXPECT_EQ(back->height, windowed.height);
    window_ = *back;
    expectScreen(expected, windowed.width / 640);
}

// 1366 x 768 holds the screen once, 1920 x 1080 twice (1280 x 960 in the middle), 2560 x 1440
// three times.
INSTANTIATE_TEST_SUITE_P(Displays, FullScreenTest,
                         testing::Values(FullScreenCase{1366, 768, 1},
                                         FullScreenCase{1920, 1080, 2},
                                         FullScreenCase{2560, 1440, 3}),
                         [](const testing::TestParamInfo<FullScreenCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The editor under a window manager: JWM, small and after the extended hints, with a
// configuration of nothing (no tray, no menus).
class ManagedWindowTest : public WindowTest {
  protected:
    void startManagedEditor(int width, int height) {
        if (!e2e::onPath("jwm"))
            GTEST_SKIP() << "jwm is needed to run the editor under a window manager";
        ASSERT_NO_FATAL_FAILURE(startServer(width, height));
        config_ = std::filesystem::path(testing::TempDir()) / ("jwmrc-" + std::to_string(getpid()));
        std::ofstream(config_) << "<?xml version=\"1.0\"?>\n<JWM/>\n";
        std::string error;
        manager_ = e2e::Process::start({"jwm", "-f", config_.string()}, x_->environment(), &error);
        ASSERT_TRUE(manager_) << error;
        ASSERT_TRUE(x_->waitForWindowManager()) << manager_->stderrText();
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(x_->xdotool({"windowactivate", "--sync", std::to_string(window_.id)}));
    }
    void TearDown() override {
        manager_.reset();
        if (!config_.empty())
            std::filesystem::remove(config_);
    }

    std::filesystem::path config_;
    std::unique_ptr<e2e::Process> manager_;
};

TEST_F(ManagedWindowTest, CannotBeShrunkBelowTheScreen) {
    startManagedEditor(1366, 768);
    const std::string id = std::to_string(window_.id);
    // The manager answers the requests in turn: once the window has moved, the resize before
    // the move has been answered too.
    ASSERT_TRUE(x_->xdotool({"windowsize", id, "320", "240"}));
    ASSERT_TRUE(x_->xdotool({"windowmove", id, "20", "30"}));
    std::optional<WindowInfo> now;
    for (auto deadline = e2e::Clock::now() + 5s; e2e::Clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        now = x_->waitForWindow(symed_->pid());
        if (now && (now->x != window_.x || now->y != window_.y))
            break;
    }
    ASSERT_TRUE(now);
    ASSERT_NE(now->x, window_.x) << "the manager did not move the window";
    EXPECT_EQ(now->width, 640);
    EXPECT_EQ(now->height, 480);
}

TEST_F(ManagedWindowTest, FullScreenThroughTheManagerShowsWholePixelsAndF11GoesBack) {
    startManagedEditor(1366, 768);
    const WindowInfo windowed = window_;
    ASSERT_TRUE(x_->waitForPixel(windowed.x + 300, windowed.y + 300, kLightBlue));
    const Screen expected = headlessScreen([](HeadlessHost&) {});
    ASSERT_TRUE(x_->xdotool({"key", "F11"}));
    ASSERT_EQ(waitForFullScreen(expected), "");
    ASSERT_TRUE(x_->xdotool({"key", "F11"}));
    ASSERT_TRUE(x_->waitForPixel(windowed.x + 300, windowed.y + 300, kLightBlue));
    auto back = x_->waitForWindow(symed_->pid());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    window_ = *back;
    expectScreen(expected);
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

// The window gets the focus and is clicked at once: the click of a user who switches to it,
// or one just as it comes up (with no window manager it takes the focus then). The program,
// busy meanwhile (stopped here, as on a loaded machine), finds both among the same events;
// the click counts all the same.
TEST_F(WindowTest, AClickThatComesWithTheFocusOpensTheFileMenu) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_EQ(::kill(symed_->pid(), SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{symed_->pid()};

    Display* x = x_->connection();
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    XSetInputFocus(x, window_.id, RevertToNone, CurrentTime);
    XSync(x, False);
    // Press and release, each seen through by the server before the program runs again.
    ASSERT_TRUE(x_->xdotool({"mousemove", std::to_string(kFileButtonX),
                             std::to_string(kFileButtonY), "mousedown", "1"}));
    ASSERT_TRUE(x_->waitForButtons(Button1Mask));
    ASSERT_TRUE(x_->xdotool({"mouseup", "1"}));
    ASSERT_TRUE(x_->waitForButtons(0));
    ASSERT_EQ(::kill(symed_->pid(), SIGCONT), 0);

    Screen expected = headlessScreen([](HeadlessHost& h) { h.click(kFileButtonX, kFileButtonY); });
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

    // The window closing in the middle of the dialog ends it; the element never finished is
    // not kept, so nothing is unsaved and the editor ends at once.
    x_->sendDeleteWindow(window_.id);
    expectExit(0);
}

TEST_F(WindowTest, RussianLayoutTypesCyrillicFromTheLetterKeys) {
    // As a user of a Russian layout runs it, in a UTF-8 locale whatever the tester's: the
    // window's library once overran its buffer of typed text there.
    extraEnvironment_["LC_ALL"] = "C.UTF-8";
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

// Alt held while a code is typed on the keypad types that code's character once Alt is let
// go, as on the PC: Alt+6+5 is 'A', Alt+1+6+0 the 'а' of code page 866.
TEST_F(WindowTest, AltWithKeypadDigitsTypesTheCode) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(x_->xdotool({"key", "F1"}));
    for (const std::vector<std::string>& code :
         {std::vector<std::string>{"KP_6", "KP_5"},
          std::vector<std::string>{"KP_1", "KP_6", "KP_0"}}) {
        std::vector<std::string> args{"keydown", "Alt_L", "key", "--delay", "20"};
        args.insert(args.end(), code.begin(), code.end());
        ASSERT_TRUE(x_->xdotool(args));
        ASSERT_TRUE(x_->xdotool({"keyup", "Alt_L"}));
    }
    Screen expected =
        headlessScreen([](HeadlessHost& h) { h.key(platform::keys::F1).type("Aа"_cp866); });
    ASSERT_GT(typeFieldInk(expected), 10) << "the two characters are drawn in the field";
    expectScreen(expected);
}

// On a layout with a third level the right Alt is AltGr, which types the layout's characters:
// AltGr+Q is '@' on a German keyboard, not the Alt combination of Q.
TEST_F(WindowTest, AltGrTypesTheLayoutsCharacter) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    ASSERT_TRUE(e2e::runTool({"setxkbmap", "-layout", "de"}, x_->environment()) == 0)
        << "setxkbmap could not choose the German layout";
    ASSERT_TRUE(x_->xdotool({"key", "F1"}));
    // X key codes 108 (right Alt, AltGr here) and 24 (Q).
    ASSERT_TRUE(x_->xdotool({"keydown", "108", "key", "24", "keyup", "108"}));
    Screen expected = headlessScreen([](HeadlessHost& h) { h.key(platform::keys::F1).type("@"); });
    ASSERT_GT(typeFieldInk(expected), 5) << "the character is drawn in the field";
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

// The connection to the X server lost while the editor runs: one line that says so and a
// status of its own, 3 (1 means no mouse, 2 no display at the start).
struct Loss {
    const char* name;
    std::function<void(XServer&, const WindowInfo&)> act;
};

// The name alone in test listings.
void PrintTo(const Loss& c, std::ostream* out) {
    *out << c.name;
}

class LossTest : public WindowTest, public testing::WithParamInterface<Loss> {};

TEST_P(LossTest, EndsWithStatusThreeAndOneLine) {
    startEditor();
    ASSERT_TRUE(x_->waitForPixel(300, 300, kLightBlue));
    const std::string display = x_->display();
    GetParam().act(*x_, window_);
    expectExit(3);
    EXPECT_EQ(symed_->stderrText(), "symed: lost the connection to the X server " + display + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Losses, LossTest,
    testing::Values(Loss{"ServerEnds", [](XServer& x, const WindowInfo&) { x.stop(); }},
                    Loss{"ClientKilled",
                         [](XServer& x, const WindowInfo& w) {
                             ASSERT_TRUE(x.xdotool({"windowkill", std::to_string(w.id)}));
                         }}),
    [](const testing::TestParamInfo<Loss>& info) { return std::string(info.param.name); });

// No display to open the window on: one line on standard error that names what was tried,
// and status 2. The program is run as from a console with no desktop at all: DISPLAY,
// WAYLAND_DISPLAY, SDL_VIDEODRIVER and XDG_RUNTIME_DIR removed, or DISPLAY naming no server.
struct NoDisplay {
    const char* name;
    std::string display; // empty: DISPLAY unset
    std::string reason;  // inside the parentheses of the message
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
    if (!GetParam().display.empty())
        env["DISPLAY"] = GetParam().display;
    std::string error;
    auto symed = e2e::Process::start({binary}, env, &error);
    ASSERT_TRUE(symed) << error;
    ASSERT_NO_FATAL_FAILURE(e2e::expectExit(*symed, 2));
    EXPECT_EQ(symed->stderrText(),
              "symed: cannot open a window: no display (" + GetParam().reason + ")\n");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    testing::Values(NoDisplay{"Unset", "", "DISPLAY is not set, WAYLAND_DISPLAY is not set"},
                    NoDisplay{"Dead", deadDisplay(),
                              "no X server at DISPLAY=" + deadDisplay() +
                                  ", WAYLAND_DISPLAY is not set"}),
    [](const testing::TestParamInfo<NoDisplay>& info) { return std::string(info.param.name); });

} // namespace
