/*
 * Lets end-to-end tests run the real editor in an X server and hold its window, pixel for pixel,
 * against a screen that the same editor draws on a headless host. SetUp and startServer have to
 * succeed before startProgram launches the editor; awaitWindow then records where the window lies,
 * and expectScreen captures that rectangle until it matches or time runs out. The two sides are
 * compared as 24-bit colours, because captured pixels carry no colour index; a palette lookup
 * turns the capture back into indices for the tests' further checks.
 */
#include "e2e/e2e_support.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/draw/graphics.h"
#include "platform/encode/png.h"
#include "shell/editor.h"
#include "support/scratch_dir.h"
#include "support/user_folders.h"

namespace e2e {

namespace {

// How long the window may take to show a screen, and how often it is looked at meanwhile.
constexpr auto kScreenTimeout = 5s;
constexpr auto kScreenPoll = 20ms;

// The first differing pixels a failure lists.
constexpr int kListedPixels = 5;

// Pixels of the window that differ from `expected`: window pixel (x, y) at `scale` shows
// screen pixel (x / scale, y / scale).
struct Difference {
    int count = 0;
    std::string first;
};

// Every window pixel is compared, not one per block: at scale 2 the window pixels (6,4), (7,4),
// (6,5) and (7,5) are each held against screen pixel (3,2). `window` must not hold more than the
// scaled screen, or `expected` is read outside its picture.
Difference compare(const std::vector<Rgb24>& window, int scale, const Screen& expected) {
    Difference d;
    const int width = platform::kScreenWidth * scale;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const int x = int(i) % width, y = int(i) / width;
        const Rgb24 want = expected.at(x / scale, y / scale);
        if (window[i] == want)
            continue;
        // The count goes on past the listed pixels, so a failure reports the full number but names
        // only the first few.
        if (d.count++ < kListedPixels)
            d.first += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + hex(window[i]) +
                       " not " + hex(want) + ";";
    }
    return d;
}

// Both screens as PNG files beside the test's other output, for a look at a failure.
std::string savePictures(const Screen& expected, const platform::Framebuffer& shown,
                         const std::string& tag) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + tag;
    // Names of parameterized tests contain slashes, which would be taken for directories:
    // "Files/RefusedFileTest" becomes "Files_RefusedFileTest".
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::string stem = (std::filesystem::path(testing::TempDir()) / name).string();
    platform::writePng(expected.fb, expected.bkcolor, stem + "-expected.png");
    // Background 0 matches the one paletteIndex looks colours up with, so the indices turn back
    // into the colours they were found by.
    platform::writePng(shown, 0, stem + "-shown.png");
    return "\n see " + stem + "-expected.png and -shown.png";
}

} // namespace

std::string hex(Rgb24 c) {
    std::ostringstream out;
    out << std::hex << std::uppercase << c;
    return out.str();
}

std::map<std::string, std::string> programEnvironment(const XServer* server) {
    auto env = symedEnvironment(server);
    // insert leaves names already in `env` as they are, so a value from symedEnvironment wins over
    // one from here.
    env.insert(testing_support::privateUserFolders().begin(),
               testing_support::privateUserFolders().end());
#ifdef SYMED_E2E_SANITIZED
    env["SDL_RENDER_DRIVER"] = "software";
    env["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
    if (std::getenv("LSAN_OPTIONS") == nullptr)
        env["LSAN_OPTIONS"] =
            std::string("suppressions=") + SYMED_LSAN_SUPPRESSIONS + ":print_suppressions=0";
#endif
    return env;
}

Rgb24 rgb(std::uint8_t index, int bkcolor) {
    const platform::Rgb c = platform::displayColor(index, bkcolor);
    return Rgb24(c.r) << 16 | Rgb24(c.g) << 8 | c.b;
}

// The lowest matching index wins. As the lookup assumes background 0, a pixel drawn in index 0 on
// a coloured background comes back as the index of the colour seen, not as 0.
std::uint8_t paletteIndex(Rgb24 c) {
    for (std::size_t i = 0; i < platform::kEgaPalette.size(); ++i)
        if (rgb(std::uint8_t(i), 0) == c)
            return std::uint8_t(i);
    return 0;
}

platform::Framebuffer indexedPicture(const std::vector<Rgb24>& window, int scale) {
    platform::Framebuffer fb;
    const auto width = std::size_t(platform::kScreenWidth * scale);
    if (window.size() != width * std::size_t(platform::kScreenHeight * scale))
        return fb;
    // Takes the top left pixel of each block: at scale 2, screen pixel (3,2) comes from window
    // pixel (6,4). The size check above keeps these reads inside the vector.
    for (int y = 0; y < platform::kScreenHeight; ++y)
        for (int x = 0; x < platform::kScreenWidth; ++x)
            fb.set(x, y,
                   paletteIndex(window[std::size_t(y * scale) * width + std::size_t(x * scale)]));
    return fb;
}

Screen editorScreen(platform::HeadlessHost& host, const char* libraryName) {
    Screen screen;
    // Has to be queued before runEditor, which returns only when the editor has ended; the step
    // fills `screen` by reference during that run.
    host.then([&] {
        screen.fb = platform::activeFramebuffer();
        screen.bkcolor = getbkcolor();
    });
    runEditor(host, libraryName);
    return screen;
}

void expectExit(Process& program, int status) {
    auto exit = program.waitExit();
    ASSERT_TRUE(exit) << "the editor did not end; it was killed";
    EXPECT_EQ(*exit, status) << program.stderrText();
}

void ProgramTest::SetUp() {
    // The test's own folders for every program it starts: the window managers and the tools
    // too, and the graphics driver's cache of the editor's shaders.
    testing_support::usePrivateUserFolders();
    // GTEST_SKIP returns from this function alone, so an overriding SetUp must check IsSkipped()
    // before it goes on.
    if (!onPath("Xvfb") || !onPath("xdotool"))
        GTEST_SKIP() << "Xvfb and xdotool are needed to run the program in an X server";
    binary_ = symedBinary();
    ASSERT_FALSE(binary_.empty()) << "SYMED_BINARY names the program to test";
    // Absolute, as the program may start in another directory.
    binary_ = std::filesystem::absolute(binary_).string();
    ASSERT_TRUE(std::filesystem::exists(binary_)) << binary_;
    stateDir_ = testing_support::makeScratchDir("symed-e2e-state").string();
    ASSERT_FALSE(stateDir_.empty());
    // The same for the editor run here on the scripted host, whose screens the window's are
    // held against.
    setenv("XDG_STATE_HOME", stateDir_.c_str(), 1);
}

// Cleans up here rather than in TearDown, so a derived fixture may override TearDown without
// calling the base. An empty stateDir_ means SetUp stopped before it changed XDG_STATE_HOME.
ProgramTest::~ProgramTest() {
    if (stateDir_.empty())
        return;
    // Back to the private folders every test of the process shares.
    testing_support::usePrivateUserFolders();
    testing_support::removeScratchDir(stateDir_);
}

void ProgramTest::startServer(int width, int height) {
    std::string error;
    x_ = XServer::start(&error, width, height);
    ASSERT_TRUE(x_) << error;
}

void ProgramTest::startProgram(const std::string& workingDir,
                               const std::vector<std::string>& arguments) {
    std::string error;
    std::vector<std::string> argv{binary_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto env = programEnvironment(x_.get());
    env["XDG_STATE_HOME"] = stateDir_;
    // Applied last, so a test's own variables override all the others, the state folder included.
    for (const auto& [name, value] : extraEnvironment_)
        env[name] = value;
    symed_ = Process::start(argv, env, &error, -1, workingDir);
    ASSERT_TRUE(symed_) << error;
    awaitWindow();
}

void ProgramTest::awaitWindow() {
    ASSERT_TRUE(x_->waitForWindow(symed_->pid(), kStartTimeout))
        << "no window; stderr: " << symed_->stderrText();
    auto window = x_->waitForFirstFrame(symed_->pid());
    ASSERT_TRUE(window) << "the window stayed black; stderr: " << symed_->stderrText();
    window_ = *window;
}

platform::Framebuffer ProgramTest::expectScreen(const Screen& expected, int scale,
                                                const std::string& tag) {
    const int width = platform::kScreenWidth * scale, height = platform::kScreenHeight * scale;
    std::vector<Rgb24> window;
    Difference d;
    const auto deadline = Clock::now() + kScreenTimeout;
    // A mismatch may just be a frame not yet drawn, so it counts as a failure only at the
    // deadline; `window` and `d` then still hold the last look for the report. An unreadable
    // window fails at once.
    do {
        window = x_->capture(window_.x, window_.y, width, height);
        if (window.empty()) {
            ADD_FAILURE() << "the window's pixels cannot be read";
            return platform::Framebuffer();
        }
        d = compare(window, scale, expected);
        if (d.count == 0)
            return indexedPicture(window, scale);
        std::this_thread::sleep_for(kScreenPoll);
    } while (Clock::now() < deadline);
    platform::Framebuffer shown = indexedPicture(window, scale);
    ADD_FAILURE() << d.count << " pixels differ:" << d.first << savePictures(expected, shown, tag);
    return shown;
}

} // namespace e2e
