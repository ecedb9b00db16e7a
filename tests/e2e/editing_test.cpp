// Editing in the shipped program's window, as a user does it: the menus, moving through the
// library, an element entered with pins on both sides, the grid step, and library files saved,
// loaded back and refused. Each step is checked twice: the window must show exactly what the
// same steps draw on the scripted host, and the pixels a user looks at must show the texts
// and shapes the editor promises at their coordinates.

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/x_session.h"
#include "platform/draw/cp866.h"
#include "platform/headless/headless_host.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using namespace std::chrono_literals;
using e2e::Screen;
using platform::Framebuffer;
using platform::HeadlessHost;
using screen_checks::areaIs;
using screen_checks::textIs;
using testing_support::readBytes;
using testing_support::writeBytes;

// Colour indices as the window shows them (the EGA values 56-63 show as 8-15, colour 0 as the
// light blue background).
enum : std::uint8_t {
    kBlue = 1,
    kGreen = 2,
    kRed = 4,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kYellow = 14,
    kWhite = 15,
};

struct Point {
    int x, y;
};

// Inside the buttons of the menu bar and the submenus.
constexpr Point kFileButton{45, 20}, kElementButton{120, 20}, kScaleButton{140, 95};

// The File submenu: labels centred in their faces, n characters starting 4n - 1 left of the
// centre, their cells' top edge 4 above it; the face and rim span (10, 32)-(143, 105).
struct Label {
    const char* text;
    Point centre;
};
const Label kFileLabels[] = {
    {"Новый        F1"_cp866, {75, 45}},
    {"Загрузить    F3"_cp866, {75, 70}},
    {"Сохранить    F2"_cp866, {75, 95}},
};
constexpr int kSubmenuLeft = 10, kSubmenuTop = 32, kSubmenuRight = 143, kSubmenuBottom = 105;

// The info panel: yellow lines on blue from column 15, each centred on its row.
constexpr int kPanelColumn = 15;
constexpr int kIdRow = 217, kHeightRow = 232, kInfoRow = 245, kInfoRowStep = 16, kPinCountRow = 308,
              kExtraRow = 425;

// A message box: n bytes of text in a red box of half width 4n + 7 round column 319, rows
// 214-264, its text in light green from 7 right of the left edge; a dark grey shadow 5 lower
// and 5 to the right.
constexpr int kBoxCentre = 319, kBoxTop = 214, kBoxBottom = 264, kBoxTextRow = 239;
constexpr int kShadow = 5;

// The symbol view's area and the Scale prompt's field.
constexpr int kViewLeft = 330, kViewTop = 10, kViewRight = 630, kViewBottom = 310;
constexpr Point kScalePrompt{115, 125}, kScaleField{260, 125};

// A point where nothing of the editor is drawn, to know that the first frame is up.
constexpr Point kBackgroundSpot{300, 300};

// Library records without pins: 44 bytes, after the 2-byte count.
constexpr std::size_t kCountBytes = 2, kRecordBytes = 44;
constexpr std::size_t kNameOffset = 0, kHeightOffset = 20, kInfoOffset = 22, kPinCountOffset = 38;

const char* const kLastMessage = "Этот элемент последний."_cp866;
const char* const kDamagedMessage = "Файл повреждён."_cp866;
const char* const kNotFoundMessage = "Файл не найден."_cp866;
const char* const kUnsavedQuestion =
    "Библиотека не сохранена. Enter - продолжить, Esc - отмена."_cp866;

// The top edge of the cells of a text centred vertically on `row`.
constexpr int cellTop(int row) {
    return row - 4;
}

// One action of the user, sent to the window with xdotool and replayed on the scripted host.
struct Input {
    enum class Kind { Key, Text, Click, Close } kind;
    std::string text;            // Key: the X key name; Text: ASCII characters typed
    std::uint16_t keystroke = 0; // Key: what the keyboard service gives for it
    Point at{0, 0};              // Click
};

struct KeyName {
    const char* x;
    std::uint16_t keystroke;
};
constexpr KeyName kKeyNames[] = {
    {"Return", keys::Enter}, {"Escape", keys::Esc},   {"Insert", keys::Ins},
    {"Home", keys::Home},    {"End", keys::End},      {"Left", keys::Left},
    {"Right", keys::Right},  {"F1", keys::F1},        {"F2", keys::F2},
    {"F3", keys::F3},        {"F10", keys::F10},      {"ctrl+f", keys::CtrlF},
    {"ctrl+g", keys::CtrlG}, {"ctrl+c", keys::CtrlC}, {"ctrl+v", keys::CtrlV},
    {"ctrl+s", keys::CtrlS},
};

std::optional<std::uint16_t> keystrokeOf(std::string_view xName) {
    for (const KeyName& k : kKeyNames)
        if (xName == k.x)
            return k.keystroke;
    return std::nullopt;
}

// The answers to the entry dialog, each ended with Enter; a pin is its side ('1' input, '0'
// output) and its position.
struct Answers {
    std::string name, height;
    std::array<std::string, 4> info;
    std::vector<std::pair<char, std::string>> pins;
    std::string extra;
};

Screen replayHere(const std::vector<Input>& inputs, const char* libraryName) {
    HeadlessHost host;
    for (const Input& in : inputs) {
        switch (in.kind) {
        case Input::Kind::Key:
            host.key(in.keystroke);
            break;
        case Input::Kind::Text:
            host.type(in.text);
            break;
        case Input::Kind::Click:
            host.click(in.at.x, in.at.y);
            break;
        case Input::Kind::Close:
            host.closeWindow();
            break;
        }
    }
    return e2e::editorScreen(host, libraryName);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The screen the editor draws after `inputs` on the scripted host, with `dir` as the current
// directory (its files are the ones a load reads and a save writes) and `libraryName`, when
// given, loaded at start. The run is made in a child process, so that an editor that stops
// answering fails the test instead of hanging it; nothing when it did not finish in time.
std::optional<Screen> replay(const std::vector<Input>& inputs, const fs::path& dir,
                             const char* libraryName) {
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        bool ok = ::chdir(dir.c_str()) == 0;
        if (ok) {
            Screen screen = replayHere(inputs, libraryName);
            auto bk = std::uint8_t(screen.bkcolor);
            auto pixels = screen.fb.pixels();
            ok = writeAll(fds[1], &bk, 1) && writeAll(fds[1], pixels.data(), pixels.size());
        }
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    const std::size_t want = 1 + std::size_t(platform::kScreenWidth) * platform::kScreenHeight;
    auto deadline = e2e::Clock::now() + e2e::kStepTimeout;
    while (bytes.size() < want) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - e2e::Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
            break;
        std::uint8_t buffer[65536];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (bytes.size() != want)
        return std::nullopt;
    Screen screen;
    screen.bkcolor = bytes[0];
    std::copy(bytes.begin() + 1, bytes.end(), screen.fb.pixels().begin());
    return screen;
}

// The info panel's first line names `name`, and nothing follows it.
testing::AssertionResult panelNames(const Framebuffer& fb, const std::string& name) {
    return textIs(fb, kPanelColumn, cellTop(kIdRow), "Element ID: " + name + "  ", kYellow, kBlue);
}

// A message box with `message` (code page 866) is up, and nothing of it beyond its edges.
void expectMessageBox(const Framebuffer& fb, std::string_view message) {
    EXPECT_TRUE(screen_checks::messageBoxShows(fb, message));
    const screen_checks::Rect box = screen_checks::messageBoxPlace(message.size()).box;
    const int left = box.l, right = box.r;
    // Just outside: no red, and no shadow where the shadow does not reach.
    EXPECT_NE(fb.at(left - 1, kBoxTextRow), kRed);
    EXPECT_NE(fb.at(right + 1, kBoxTop), kRed);
    EXPECT_NE(fb.at(right + 1, kBoxTop), kDarkGrey);
    EXPECT_NE(fb.at(kBoxCentre, kBoxTop - 1), kRed);
    EXPECT_NE(fb.at(left + kShadow - 1, kBoxBottom + kShadow), kDarkGrey);
}

// A row or column of the symbol view where the element draws nothing: the grid's light grey
// lines exactly every `step` pixels from the view's edge, light blue between them.
enum class Along { Row, Column };

testing::AssertionResult gridLineIs(const Framebuffer& fb, Along along, int at, int step) {
    const bool row = along == Along::Row;
    const int edge = row ? kViewLeft : kViewTop, end = row ? kViewRight : kViewBottom;
    for (int i = edge + 1; i < end; ++i) {
        const int want = (i - edge) % step == 0 ? kLightGrey : kLightBlue;
        auto result = row ? areaIs(fb, {i, at, i, at}, want) : areaIs(fb, {at, i, at, i}, want);
        if (!result)
            return result << (row ? " on row " : " in column ") << at << " at step " << step;
    }
    return testing::AssertionSuccess();
}

// A 16-bit little-endian word of a library file.
int wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return std::int16_t(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::string textAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    std::string text;
    for (std::size_t i = offset; i < offset + size && bytes.at(i) != 0; ++i)
        text += char(bytes[i]);
    return text;
}

// A record without pins: name, height, first info line, pin count 0, no additional field.
std::vector<std::uint8_t> record(const std::string& name, int height, char info0) {
    std::vector<std::uint8_t> r(kRecordBytes, 0);
    std::copy(name.begin(), name.end(), r.begin() + kNameOffset);
    r[kHeightOffset] = std::uint8_t(height);
    r[kHeightOffset + 1] = std::uint8_t(height >> 8);
    r[kInfoOffset] = std::uint8_t(info0);
    return r;
}

class EditingTest : public e2e::ProgramTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        if (IsSkipped())
            return;
        work_ = testing_support::makeScratchDir("symed-e2e-work").string();
        replayDir_ = testing_support::makeScratchDir("symed-e2e-replay").string();
        ASSERT_FALSE(work_.empty() || replayDir_.empty()) << std::strerror(errno);
        startServer();
    }

    void TearDown() override {
        symed_.reset();
        x_.reset();
        if (!work_.empty())
            testing_support::removeScratchDir(work_);
        if (!replayDir_.empty())
            testing_support::removeScratchDir(replayDir_);
    }

    // The program started with `work_` as its current directory, its first frame shown; with
    // `library`, as `symed library`.
    void startSymed(const std::string& library = {}) {
        inputs_.clear();
        library_ = library;
        ASSERT_NO_FATAL_FAILURE(startProgram(work_, library.empty() ? std::vector<std::string>{}
                                                                    : std::vector{library}));
        ASSERT_EQ(window_.width, platform::kScreenWidth);
        ASSERT_EQ(window_.height, platform::kScreenHeight);
        ASSERT_TRUE(x_->waitForPixel(window_.x + kBackgroundSpot.x, window_.y + kBackgroundSpot.y,
                                     e2e::rgb(kLightBlue, 0)));
    }

    // F10 with nothing unsaved: the program ends at once.
    void quitSymed() {
        key("F10");
        ASSERT_NO_FATAL_FAILURE(expectExit(0));
        EXPECT_EQ(symed_->stderrText(), "");
    }

    // F10 with unsaved work: the question comes up, and Enter ends the program.
    void quitDiscarding() {
        key("F10");
        expectMessageBox(expectReplayedScreen(), kUnsavedQuestion);
        key("Return");
        ASSERT_NO_FATAL_FAILURE(expectExit(0));
        EXPECT_EQ(symed_->stderrText(), "");
    }

    // Keys by their X names, pressed one after the other.
    void keys(std::initializer_list<const char*> names) {
        std::vector<std::string> args{"key", "--delay", "15"};
        for (const char* name : names) {
            auto keystroke = keystrokeOf(name);
            ASSERT_TRUE(keystroke) << name << " has no keystroke in the table";
            inputs_.push_back({Input::Kind::Key, name, *keystroke, {}});
            args.push_back(name);
        }
        ASSERT_TRUE(x_->xdotool(args)) << "xdotool key failed";
    }
    void key(const char* name) { keys({name}); }

    // ASCII text, typed on the US layout of the X server.
    void type(const std::string& text) {
        inputs_.push_back({Input::Kind::Text, text, 0, {}});
        ASSERT_TRUE(x_->xdotool({"type", "--delay", "15", text})) << "xdotool type failed";
    }

    // A quick click: press and release at once.
    void click(Point p) {
        inputs_.push_back({Input::Kind::Click, "", 0, p});
        ASSERT_TRUE(x_->xdotool({"mousemove", std::to_string(window_.x + p.x),
                                 std::to_string(window_.y + p.y), "click", "1"}))
            << "xdotool click failed";
    }

    // The window manager's close of the window.
    void closeWindow() {
        inputs_.push_back({Input::Kind::Close, "", 0, {}});
        x_->sendDeleteWindow(window_.id);
    }

    // Both the program's and the replay's directory hold `name` with `bytes`.
    void writeLibrary(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        for (const std::string& dir : {work_, replayDir_})
            writeBytes(fs::path(dir) / name, bytes);
    }

    // A text field's answer: the text, then Enter.
    void answer(const std::string& text) {
        if (!text.empty())
            type(text);
        key("Return");
    }

    // The whole entry dialog, in the order it asks.
    void answer(const Answers& a) {
        answer(a.name);
        answer(a.height);
        for (const std::string& line : a.info)
            answer(line);
        answer(a.pins.empty() ? "" : std::to_string(a.pins.size()));
        for (const auto& [side, position] : a.pins) {
            type(std::string(1, side));
            answer(position);
        }
        answer(a.extra);
    }

    // An element with this name and every other field left empty: eight Enters after it.
    void answerName(const std::string& name) {
        type(name);
        keys({"Return", "Return", "Return", "Return", "Return", "Return", "Return", "Return"});
    }

    // Waits until the window shows what the same inputs draw on the scripted host, then
    // returns the window's picture for checks of what the user sees there.
    // Each replay works on a copy of the replay's directory as the test made it: the steps
    // are replayed from the first, and a save among them must find what the program found,
    // not the file an earlier replay of the same steps wrote.
    Framebuffer expectReplayedScreen() {
        const fs::path copy = testing_support::makeScratchDir("symed-e2e-replay-run");
        std::error_code error;
        fs::copy(replayDir_, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 error);
        EXPECT_FALSE(copy.empty() || error) << copy << ": " << error.message();
        const std::optional<Screen> replayed =
            replay(inputs_, copy, library_.empty() ? nullptr : library_.c_str());
        testing_support::removeScratchDir(copy);
        if (!replayed) {
            ADD_FAILURE() << "the same inputs did not finish on the scripted host";
            return e2e::indexedPicture(
                x_->capture(window_.x, window_.y, platform::kScreenWidth, platform::kScreenHeight),
                1);
        }
        return expectScreen(*replayed, 1, "-" + std::to_string(inputs_.size()));
    }

    // Waits until `name` in the program's directory holds `size` bytes; its bytes then.
    std::vector<std::uint8_t> waitForFile(const std::string& name, std::size_t size) const {
        const fs::path path = fs::path(work_) / name;
        auto deadline = e2e::Clock::now() + 5s;
        std::error_code error;
        while (e2e::Clock::now() < deadline) {
            if (fs::exists(path, error) && fs::file_size(path, error) == size)
                break;
            std::this_thread::sleep_for(20ms);
        }
        if (!fs::exists(path, error))
            return {};
        return readBytes(path);
    }

    std::string work_, replayDir_;
    std::string library_;       // the program's argument, for the replay
    std::vector<Input> inputs_; // what this run of the program was sent, for the replay
};

TEST_F(EditingTest, FileMenuOpensOnAClickAndClosesOnEsc) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    click(kFileButton);
    Framebuffer fb = expectReplayedScreen();
    for (const Label& label : kFileLabels) {
        int n = int(std::strlen(label.text));
        EXPECT_TRUE(textIs(fb, label.centre.x - 4 * n + 1, cellTop(label.centre.y), label.text,
                           kBlue, kWhite));
    }

    key("Escape");
    fb = expectReplayedScreen();
    EXPECT_TRUE(areaIs(fb, {kSubmenuLeft, kSubmenuTop, kSubmenuRight, kSubmenuBottom}, kLightBlue));
    quitSymed();
}

TEST_F(EditingTest, HomeEndAndTheArrowsMoveThroughTheList) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    const char* const names[] = {"AND2", "OR3", "XOR4"};
    for (const char* name : names) {
        key("Insert");
        answerName(name);
    }
    // Insert makes the new element the current one.
    Framebuffer fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "XOR4"));

    struct Move {
        const char* key;
        const char* shows;
    };
    // Every move changes the element shown, so a move that did nothing cannot pass.
    const Move moves[] = {
        {"Home", "AND2"}, {"Right", "OR3"}, {"End", "XOR4"},
        {"Left", "OR3"},  {"Left", "AND2"}, {"End", "XOR4"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::string(m.key) + " shows " + m.shows);
        key(m.key);
        fb = expectReplayedScreen();
        EXPECT_TRUE(panelNames(fb, m.shows));
    }
    quitDiscarding();
}

class EnteredElementTest : public EditingTest {
  protected:
    // F1 and the element 7400: height 4, info "&", inputs at 1 and 3, an output at 2, the
    // additional field "DD".
    void enter7400() {
        key("F1");
        answer(Answers{"7400", "4", {"&", "", "", ""}, {{'1', "1"}, {'1', "3"}, {'0', "2"}}, "DD"});
    }
};

TEST_F(EnteredElementTest, SymbolAndInfoPanelShowTheAnswers) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    enter7400();
    Framebuffer fb = expectReplayedScreen();

    // At step 10 a body of height 4 spans rows 140-180, x 480-510; the additional field
    // x 450-480; inputs (an additional field is there) from x 440 to 450, the output from
    // 510 to 520, at rows 140 + 10k.
    EXPECT_TRUE(areaIs(fb, {490, 140, 509, 180}, kWhite)) << "body right of the text";
    EXPECT_TRUE(areaIs(fb, {480, 150, 509, 180}, kWhite)) << "body below the text";
    EXPECT_TRUE(textIs(fb, 482, 142, "&", kDarkGrey, kWhite)) << "info line 0";
    EXPECT_TRUE(textIs(fb, 452, 142, "DD", kDarkGrey, kLightGrey)) << "additional field";
    EXPECT_TRUE(areaIs(fb, {451, 150, 479, 169}, kLightGrey)) << "additional field";
    EXPECT_TRUE(areaIs(fb, {451, 171, 479, 180}, kLightGrey)) << "additional field";
    EXPECT_TRUE(areaIs(fb, {440, 150, 450, 150}, kDarkGrey)) << "input at 1";
    EXPECT_TRUE(areaIs(fb, {440, 170, 450, 170}, kDarkGrey)) << "input at 3";
    EXPECT_TRUE(areaIs(fb, {510, 160, 520, 160}, kDarkGrey)) << "output at 2";
    struct Spot {
        int x, y, color;
        const char* what;
    };
    const Spot around[] = {
        {439, 150, kLightGrey, "grid left of the input at 1"},
        {439, 170, kLightGrey, "grid left of the input at 3"},
        {521, 160, kLightGrey, "grid right of the output"},
        {445, 160, kLightGrey, "no input at 2"},
        {515, 150, kLightGrey, "no output at 1"},
        {515, 170, kLightGrey, "no output at 3"},
        {495, 139, kLightBlue, "above the body"},
        {495, 181, kLightBlue, "below the body"},
        {511, 175, kLightBlue, "right of the body"},
        {449, 175, kLightBlue, "left of the additional field"},
        {465, 181, kLightBlue, "below the additional field"},
    };
    for (const Spot& s : around)
        EXPECT_TRUE(areaIs(fb, {s.x, s.y, s.x, s.y}, s.color)) << s.what;

    struct Line {
        int row;
        const char* text;
    };
    const Line panel[] = {
        {kIdRow, "Element ID: 7400  "},
        {kHeightRow, "Element hight: 4  "},
        {kInfoRow, "Строка информации 0: &  "_cp866},
        {kInfoRow + kInfoRowStep, "Строка информации 1:   "_cp866},
        {kPinCountRow, "Число контактов: 3  "_cp866},
        {kExtraRow, "Дополнительная информация: DD  "_cp866},
    };
    for (const Line& line : panel)
        EXPECT_TRUE(textIs(fb, kPanelColumn, cellTop(line.row), line.text, kYellow, kBlue));
    quitDiscarding();
}

TEST_F(EnteredElementTest, RightOnTheLastElementShowsAMessageUntilEnter) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    enter7400();
    const Framebuffer before = expectReplayedScreen();

    key("Right");
    Framebuffer fb = expectReplayedScreen();
    expectMessageBox(fb, kLastMessage);

    key("Return");
    fb = expectReplayedScreen();
    EXPECT_TRUE(areaIs(fb, {266, kBoxTop, 329, kBoxBottom + kShadow}, kLightBlue))
        << "the box is erased between the panel and the view";
    EXPECT_TRUE(panelNames(fb, "7400"));
    int changed = 0;
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
            changed += fb.at(x, y) != before.at(x, y);
    EXPECT_EQ(changed, 0) << "the screen is again the one before Right";
    quitDiscarding();
}

TEST_F(EnteredElementTest, ScaleRedrawsTheGridAndZeroKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    enter7400();
    Framebuffer fb = expectReplayedScreen();
    // Row 15 and column 335 cross no part of the symbol.
    EXPECT_TRUE(gridLineIs(fb, Along::Row, 15, 10));
    EXPECT_TRUE(gridLineIs(fb, Along::Column, 335, 10));

    click(kElementButton);
    click(kScaleButton);
    type("20");
    fb = expectReplayedScreen();
    EXPECT_TRUE(textIs(fb, kScalePrompt.x, cellTop(kScalePrompt.y), "Введите делитель: "_cp866,
                       kBlue, kGreen));
    EXPECT_TRUE(textIs(fb, kScaleField.x + 8, cellTop(kScaleField.y), "20", kBlue, kGreen));

    key("Return");
    fb = expectReplayedScreen();
    EXPECT_TRUE(areaIs(fb, {100, 100, 305, 155}, kLightBlue)) << "the prompt is erased";
    EXPECT_TRUE(gridLineIs(fb, Along::Row, 15, 20)) << "lines at x = 350, 370, ...";
    EXPECT_TRUE(gridLineIs(fb, Along::Column, 335, 20)) << "lines at y = 30, 50, ...";
    // The body at step 20: rows 120-200, x 480-540; the output from 540 to 560 at row 160.
    EXPECT_TRUE(areaIs(fb, {490, 130, 539, 200}, kWhite));
    EXPECT_TRUE(areaIs(fb, {540, 160, 560, 160}, kDarkGrey));

    click(kElementButton);
    click(kScaleButton);
    answer("0");
    fb = expectReplayedScreen();
    EXPECT_TRUE(gridLineIs(fb, Along::Row, 15, 20)) << "step 0 keeps the grid at 20";
    EXPECT_TRUE(gridLineIs(fb, Along::Column, 335, 20));

    // The editor still answers keys.
    key("Right");
    fb = expectReplayedScreen();
    expectMessageBox(fb, kLastMessage);
    key("Return");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "7400"));
    quitDiscarding();
}

TEST_F(EditingTest, SavedLibraryLoadsBackInANewRun) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("F1");
    answer(Answers{"AND2", "4", {"&", "", "", ""}, {}, ""});
    key("Insert");
    answer(Answers{"OR3", "3", {"1", "", "", ""}, {}, ""});
    key("F2");
    answer("lib.sym");
    Framebuffer fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "OR3"));

    const auto bytes = waitForFile("lib.sym", kCountBytes + 2 * kRecordBytes);
    ASSERT_EQ(bytes.size(), kCountBytes + 2 * kRecordBytes);
    EXPECT_EQ(wordAt(bytes, 0), 1) << "count: the index of the last element";
    const std::size_t second = kCountBytes + kRecordBytes;
    EXPECT_EQ(textAt(bytes, kCountBytes + kNameOffset, 20), "AND2");
    EXPECT_EQ(wordAt(bytes, kCountBytes + kHeightOffset), 4);
    EXPECT_EQ(textAt(bytes, kCountBytes + kInfoOffset, 4), "&");
    EXPECT_EQ(wordAt(bytes, kCountBytes + kPinCountOffset), 0);
    EXPECT_EQ(textAt(bytes, second + kNameOffset, 20), "OR3");
    EXPECT_EQ(wordAt(bytes, second + kHeightOffset), 3);
    EXPECT_EQ(textAt(bytes, second + kInfoOffset, 4), "1");
    EXPECT_EQ(wordAt(bytes, second + kPinCountOffset), 0);
    ASSERT_NO_FATAL_FAILURE(quitSymed());

    // The replay of the second run loads what the window saved.
    writeBytes(fs::path(replayDir_) / "lib.sym", bytes);
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("F3");
    answer("lib.sym");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "AND2"));
    EXPECT_TRUE(
        textIs(fb, kPanelColumn, cellTop(kHeightRow), "Element hight: 4  ", kYellow, kBlue));
    EXPECT_TRUE(areaIs(fb, {490, 140, 510, 180}, kWhite)) << "body of height 4";

    key("Right");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "OR3"));
    EXPECT_TRUE(
        textIs(fb, kPanelColumn, cellTop(kHeightRow), "Element hight: 3  ", kYellow, kBlue));
    quitSymed();
}

struct RefusedFile {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes; // nothing: the file does not exist
    const char* message;
    const char* typed = "bad.sym"; // the name answered to F3
};

// The name alone in test listings.
void PrintTo(const RefusedFile& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::uint8_t> countFiveWithOneRecord() {
    std::vector<std::uint8_t> bytes{5, 0};
    auto r = record("X", 2, 'x');
    bytes.insert(bytes.end(), r.begin(), r.end());
    return bytes;
}

class RefusedFileTest : public EditingTest, public testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileTest, ShowsTheMessageAndKeepsTheLibrary) {
    const RefusedFile& c = GetParam();
    if (c.bytes)
        for (const std::string& dir : {work_, replayDir_})
            writeBytes(fs::path(dir) / "bad.sym", *c.bytes);
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("F1");
    answerName("KEEP1");
    key("Insert");
    answerName("KEEP2");
    key("F3");
    key("Return"); // past the question about the unsaved library
    answer(c.typed);
    Framebuffer fb = expectReplayedScreen();
    expectMessageBox(fb, c.message);

    key("Return");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "KEEP2")) << "the old library is shown again";

    // Saved again, the library is the two elements it was, with its count.
    key("F2");
    answer("kept.sym");
    const auto bytes = waitForFile("kept.sym", kCountBytes + 2 * kRecordBytes);
    ASSERT_EQ(bytes.size(), kCountBytes + 2 * kRecordBytes);
    EXPECT_EQ(wordAt(bytes, 0), 1);
    EXPECT_EQ(textAt(bytes, kCountBytes + kNameOffset, 20), "KEEP1");
    EXPECT_EQ(textAt(bytes, kCountBytes + kRecordBytes + kNameOffset, 20), "KEEP2");
    quitSymed();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    testing::Values(RefusedFile{"OneByte", std::vector<std::uint8_t>{0}, kDamagedMessage},
                    RefusedFile{"CountFiveWithOneRecord", countFiveWithOneRecord(),
                                kDamagedMessage},
                    RefusedFile{"Missing", std::nullopt, kNotFoundMessage},
                    // A device is no library: read, it would never end.
                    RefusedFile{"DevZero", std::nullopt, kDamagedMessage, "/dev/zero"}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// --- unsaved work, the file-name dialog's Esc, a library named at start --------------------

// A library file of elements without pins, one a name.
std::vector<std::uint8_t> libraryOf(std::initializer_list<const char*> names) {
    std::vector<std::uint8_t> bytes{std::uint8_t(names.size() - 1), 0};
    for (const char* name : names) {
        auto r = record(name, 2, 'x');
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return bytes;
}

// No box of the width of the unsaved-work question is up: its left end (column 80) is not red.
bool noQuestion(const Framebuffer& fb) {
    const int left = screen_checks::messageBoxPlace(std::strlen(kUnsavedQuestion)).box.l;
    return fb.at(left, kBoxTextRow) != kRed;
}

struct DropCommand {
    const char* name;
    const char* xKey;  // an X key name, or nullptr for
    const char* typed; // a character typed
    enum class Next { Ends, EntryDialog, FileDialog } next;
};

void PrintTo(const DropCommand& c, std::ostream* out) {
    *out << c.name;
}

class UnsavedWorkTest : public EditingTest, public testing::WithParamInterface<DropCommand> {
  protected:
    void give() {
        if (GetParam().xKey != nullptr)
            key(GetParam().xKey);
        else
            type(GetParam().typed);
    }
};

TEST_P(UnsavedWorkTest, AsksEscKeepsTheLibraryEnterGoesOn) {
    const DropCommand& c = GetParam();
    writeLibrary("lib.sym", libraryOf({"OTHER"}));
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("Insert");
    answerName("KEEP");
    give();
    Framebuffer fb = expectReplayedScreen();
    expectMessageBox(fb, kUnsavedQuestion);

    key("Escape");
    fb = expectReplayedScreen();
    EXPECT_TRUE(noQuestion(fb));
    EXPECT_TRUE(panelNames(fb, "KEEP")) << "the library is shown again as it was";

    give();
    key("Return");
    switch (c.next) {
    case DropCommand::Next::Ends:
        ASSERT_NO_FATAL_FAILURE(expectExit(0));
        EXPECT_EQ(symed_->stderrText(), "");
        break;
    case DropCommand::Next::EntryDialog:
        answerName("NEW");
        fb = expectReplayedScreen();
        EXPECT_TRUE(panelNames(fb, "NEW"));
        quitDiscarding();
        break;
    case DropCommand::Next::FileDialog:
        // Esc in the load dialog: nothing is loaded and nothing is shown.
        type("lib.sym");
        key("Escape");
        fb = expectReplayedScreen();
        EXPECT_TRUE(panelNames(fb, "KEEP"));
        EXPECT_NE(fb.at(kBoxCentre, kBoxTextRow), kRed) << "no message box";
        quitDiscarding();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnsavedWorkTest,
    testing::Values(DropCommand{"F10", "F10", nullptr, DropCommand::Next::Ends},
                    DropCommand{"D", nullptr, "D", DropCommand::Next::Ends},
                    DropCommand{"F1", "F1", nullptr, DropCommand::Next::EntryDialog},
                    DropCommand{"F3", "F3", nullptr, DropCommand::Next::FileDialog}),
    [](const testing::TestParamInfo<DropCommand>& info) { return std::string(info.param.name); });

TEST_F(EditingTest, AfterASaveNothingIsAsked) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("Insert");
    answerName("KEEP");
    key("F2");
    answer("lib.sym");
    ASSERT_EQ(waitForFile("lib.sym", kCountBytes + kRecordBytes).size(),
              kCountBytes + kRecordBytes);

    // F3 opens its dialog at once; Esc leaves it.
    key("F3");
    Framebuffer fb = expectReplayedScreen();
    EXPECT_TRUE(noQuestion(fb));
    key("Escape");
    // F1 asks nothing either: the entry dialog comes straight up.
    key("F1");
    answerName("NEW");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "NEW"));
    quitDiscarding();
}

TEST_F(EditingTest, EscInTheSaveDialogWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("Insert");
    answerName("KEEP");
    key("F2");
    type("x.sym");
    key("Escape");
    Framebuffer fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "KEEP"));
    EXPECT_NE(fb.at(kBoxCentre, kBoxTextRow), kRed) << "no message box";
    EXPECT_TRUE(testing_support::namesIn(work_).empty()) << "no file at all";
    quitDiscarding(); // and the library is still unsaved
}

TEST_F(EditingTest, WindowCloseWithUnsavedWorkAsksAndASecondCloseEnds) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    key("Insert");
    answerName("KEEP");
    closeWindow();
    Framebuffer fb = expectReplayedScreen();
    expectMessageBox(fb, kUnsavedQuestion);

    // Esc: the window stays and the editor goes on.
    key("Escape");
    fb = expectReplayedScreen();
    EXPECT_TRUE(panelNames(fb, "KEEP"));

    // Closed again while the question is up: the editor ends, its work kept for later.
    closeWindow();
    expectMessageBox(expectReplayedScreen(), kUnsavedQuestion);
    x_->sendDeleteWindow(window_.id);
    ASSERT_NO_FATAL_FAILURE(expectExit(0));
    const std::string said = symed_->stderrText();
    const std::string kept = "symed: the unsaved library was kept in ";
    ASSERT_EQ(said.rfind(kept + stateDir_ + "/symed/", 0), 0u) << said;
    ASSERT_EQ(said.back(), '\n');
    std::vector<std::uint8_t> one{0, 0};
    const std::vector<std::uint8_t> keep = record("KEEP", 0, 0);
    one.insert(one.end(), keep.begin(), keep.end());
    EXPECT_EQ(readBytes(said.substr(kept.size(), said.size() - kept.size() - 1)), one);
}

TEST_F(EditingTest, WindowCloseWithNothingUnsavedEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startSymed());
    closeWindow();
    ASSERT_NO_FATAL_FAILURE(expectExit(0));
}

struct StartFile {
    const char* name;
    std::optional<std::vector<std::uint8_t>> bytes; // nothing: no such file
    const char* message;                            // nullptr: the library loads
};

void PrintTo(const StartFile& c, std::ostream* out) {
    *out << c.name;
}

class StartWithFileTest : public EditingTest, public testing::WithParamInterface<StartFile> {};

TEST_P(StartWithFileTest, LoadsAsF3Would) {
    const StartFile& c = GetParam();
    if (c.bytes)
        writeLibrary("start.sym", *c.bytes);
    ASSERT_NO_FATAL_FAILURE(startSymed("start.sym"));
    Framebuffer fb = expectReplayedScreen();
    if (c.message == nullptr) {
        EXPECT_TRUE(panelNames(fb, "FIRST")) << "the first element is current and shown";
        key("Right");
        fb = expectReplayedScreen();
        EXPECT_TRUE(panelNames(fb, "SECOND"));
    } else {
        expectMessageBox(fb, c.message);
        key("Return");
        fb = expectReplayedScreen();
        // An empty editor: no info panel, the symbol view's area background.
        EXPECT_TRUE(areaIs(fb, {10, 210, 265, 320}, kLightBlue));
        EXPECT_TRUE(areaIs(fb, {kViewLeft, kViewTop, kViewRight, kViewBottom}, kLightBlue));
    }
    quitSymed(); // a loaded library has nothing unsaved
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartWithFileTest,
    testing::Values(StartFile{"Good", libraryOf({"FIRST", "SECOND"}), nullptr},
                    StartFile{"Missing", std::nullopt, kNotFoundMessage},
                    StartFile{"Damaged", std::vector<std::uint8_t>{0}, kDamagedMessage}),
    [](const testing::TestParamInfo<StartFile>& info) { return std::string(info.param.name); });

// Ctrl+F and Ctrl+G in the window, Ctrl+C read back from the desktop's clipboard by another
// program, and Ctrl+V of it in a second window, which then saves it.
TEST_F(EditingTest, FindGoToAndCopyIntoASecondWindow) {
    if (!e2e::onPath("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    std::vector<std::uint8_t> library{3, 0};
    for (const char* name : {"AND2", "OR3", "XOR4", "NAND5"}) {
        const auto r = record(name, 4, '&');
        library.insert(library.end(), r.begin(), r.end());
    }
    writeLibrary("lib.sym", library);
    ASSERT_NO_FATAL_FAILURE(startSymed("lib.sym"));
    const int labelTop = cellTop(kBoxTextRow);

    key("ctrl+f");
    type("xo");
    Framebuffer fb = expectReplayedScreen();
    EXPECT_TRUE(textIs(fb, 180, labelTop, "Найти: "_cp866, kYellow, kRed));
    EXPECT_TRUE(textIs(fb, 237, labelTop, "xo", kLightGreen, kRed));
    key("Return");
    EXPECT_TRUE(panelNames(expectReplayedScreen(), "XOR4"));
    key("ctrl+f");
    answer("and");
    EXPECT_TRUE(panelNames(expectReplayedScreen(), "NAND5")) << "the next one, not AND2";
    key("ctrl+f");
    answer("and");
    EXPECT_TRUE(panelNames(expectReplayedScreen(), "AND2")) << "past the end";
    key("ctrl+f");
    answer("zz");
    expectMessageBox(expectReplayedScreen(), "Не найдено."_cp866);
    key("Return");

    key("ctrl+g");
    fb = expectReplayedScreen();
    EXPECT_TRUE(textIs(fb, 180, labelTop, "Номер элемента: "_cp866, kYellow, kRed));
    answer("9");
    expectMessageBox(expectReplayedScreen(), "Нет такого элемента."_cp866);
    key("Return");
    key("ctrl+g");
    answer("2");
    EXPECT_TRUE(panelNames(expectReplayedScreen(), "OR3"));

    key("ctrl+c");
    const std::string expected = R"({
  "format": "symlib library",
  "version": 1,
  "elements": [
    {
      "stringID": "OR3",
      "eHight": 4,
      "eInfo": ["&", "", "", ""],
      "kNum": 0,
      "pins": [],
      "extInfo": ""
    }
  ]
}
)";
    std::optional<std::string> copied;
    for (auto deadline = e2e::Clock::now() + e2e::kStepTimeout;
         copied != expected && e2e::Clock::now() < deadline; std::this_thread::sleep_for(50ms))
        copied = e2e::toolOutput({"xclip", "-selection", "clipboard", "-o"}, x_->environment());
    EXPECT_EQ(copied, expected);

    // The second window, on top of the first, takes the keys from here on.
    const std::string second = testing_support::makeScratchDir("symed-e2e-second").string();
    ASSERT_FALSE(second.empty()) << std::strerror(errno);
    std::vector<std::uint8_t> other{0, 0};
    const auto x1 = record("X1", 5, 'x');
    other.insert(other.end(), x1.begin(), x1.end());
    writeBytes(fs::path(second) / "other.sym", other);
    std::string error;
    auto pasting = e2e::Process::start({binary_, "other.sym"}, e2e::programEnvironment(x_.get()),
                                       &error, -1, second);
    ASSERT_TRUE(pasting) << error;
    ASSERT_TRUE(x_->waitForWindow(pasting->pid())) << pasting->stderrText();
    ASSERT_TRUE(x_->waitForPixel(window_.x + kBackgroundSpot.x, window_.y + kBackgroundSpot.y,
                                 e2e::rgb(kLightBlue, 0)));
    ASSERT_TRUE(x_->xdotool({"key", "--delay", "15", "ctrl+v", "ctrl+s"}));
    std::vector<std::uint8_t> saved;
    for (auto deadline = e2e::Clock::now() + e2e::kStepTimeout;
         saved.size() < kCountBytes + 2 * kRecordBytes && e2e::Clock::now() < deadline;
         std::this_thread::sleep_for(20ms))
        saved = readBytes(fs::path(second) / "other.sym");
    ASSERT_EQ(saved.size(), kCountBytes + 2 * kRecordBytes);
    EXPECT_EQ(wordAt(saved, 0), 1);
    EXPECT_EQ(textAt(saved, kCountBytes + kNameOffset, 20), "X1");
    EXPECT_EQ(textAt(saved, kCountBytes + kRecordBytes + kNameOffset, 20), "OR3");
    EXPECT_EQ(wordAt(saved, kCountBytes + kRecordBytes + kHeightOffset), 4);
    EXPECT_EQ(textAt(saved, kCountBytes + kRecordBytes + kInfoOffset, 4), "&");
    EXPECT_TRUE(panelNames(
        e2e::indexedPicture(
            x_->capture(window_.x, window_.y, platform::kScreenWidth, platform::kScreenHeight), 1),
        "OR3"));
    ASSERT_TRUE(x_->xdotool({"key", "F10"}));
    ASSERT_NO_FATAL_FAILURE(e2e::expectExit(*pasting, 0));
    EXPECT_EQ(pasting->stderrText(), "");
    testing_support::removeScratchDir(second);

    // The first window has nothing unsaved: its close ends it at once.
    x_->sendDeleteWindow(window_.id);
    ASSERT_NO_FATAL_FAILURE(expectExit(0));
}

// The command line takes one library file at most; what else it is given is refused before
// any window opens.
struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* stderrStart; // nullptr: nothing on standard error
    const char* stdoutText = "";
};

void PrintTo(const CommandLine& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTest : public testing::TestWithParam<CommandLine> {};

TEST_P(CommandLineTest, EndsWithItsStatus) {
    const CommandLine& c = GetParam();
    const std::string binary = e2e::symedBinary();
    ASSERT_FALSE(binary.empty()) << "SYMED_BINARY names the program to test";
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string error;
    // No display at all: a program that tried to open its window would end with 2 and say so.
    auto symed = e2e::Process::start(argv, e2e::programEnvironment(nullptr), &error, -1, {}, true);
    ASSERT_TRUE(symed) << error;
    ASSERT_NO_FATAL_FAILURE(e2e::expectExit(*symed, c.status));
    EXPECT_EQ(symed->stdoutText(), c.stdoutText);
    const std::string text = symed->stderrText();
    if (c.stderrStart == nullptr)
        EXPECT_EQ(text, "");
    else
        EXPECT_EQ(text.rfind(c.stderrStart, 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTest,
    testing::Values(
        CommandLine{"Help",
                    {"--help"},
                    0,
                    nullptr,
                    "usage: symed [FILE]\n       symed --recover\n       symed --help | "
                    "--version\n"},
        CommandLine{"Version", {"--version"}, 0, nullptr, "symed 1.0.0\n"},
        CommandLine{"TwoFiles", {"a.sym", "b.sym"}, 2, "symed: one library file at most\n"},
        CommandLine{"UnknownOption", {"-x"}, 2, "symed: unknown option -x\n"},
        CommandLine{"DashDashThenTwoFiles",
                    {"--", "a.sym", "b.sym"},
                    2,
                    "symed: one library file at most\n"}),
    [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

} // namespace
