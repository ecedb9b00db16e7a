// The editor as a desktop program: a library opened by its absolute path and saved back with
// Ctrl+S, the window's title, its destruction by another program, the end of the session
// under it (SIGTERM) with and without unsaved work, and the first window under a window
// manager on a large screen.

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Xlib after GoogleTest, whose names Xlib's macros (None) would take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

#include "e2e/e2e_support.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "support/screen_checks.h"
#include "support/user_folders.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Clock;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::readBytes;
using testing_support::writeBytes;

const char kTitle[] = "Редактор условных графических обозначений";

ElementData element(const std::string& name, std::int16_t height = 4) {
    ElementData e;
    e.stringID = name;
    e.eHight = height;
    return e;
}

const LibraryData kBase = {element("AND"), element("OR")};

// A file manager's drag and drop, as the XDND protocol has it: the source offers
// text/uri-list, moves over the target, drops, hands over the file's URI when the target asks
// for the selection, and waits for the target to finish. "" when the drop went through, else
// the step that failed.
std::string dropOnWindow(Display* x, Window target, int rootX, int rootY, const std::string& path) {
    auto atom = [x](const char* name) { return XInternAtom(x, name, False); };
    const Atom aware = atom("XdndAware"), selection = atom("XdndSelection");
    const Atom uriList = atom("text/uri-list"), copy = atom("XdndActionCopy");
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success ||
        count != 1)
        return "the window is no drop target (XdndAware)";
    const long version = std::min(5L, long(*reinterpret_cast<Atom*>(data)));
    XFree(data);

    const Window source = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, selection, source, CurrentTime);
    auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = atom(message);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(x, target, False, NoEventMask, &e);
        XFlush(x);
    };
    // Waits for a client message `message` to the source, answering selection requests.
    std::string uri = "file://";
    for (char c : path)
        uri += c == ' ' ? std::string("%20") : std::string(1, c); // as file managers write it
    uri += "\r\n";
    auto await = [&](const char* message) {
        const Atom wanted = atom(message);
        for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;) {
            if (XPending(x) == 0) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == ClientMessage && e.xclient.message_type == wanted)
                return true;
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent reply{};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = r.requestor;
                reply.xselection.selection = r.selection;
                reply.xselection.target = r.target;
                reply.xselection.time = r.time;
                reply.xselection.property = 0; // refused
                if (r.target == uriList) {
                    XChangeProperty(x, r.requestor, r.property, uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(uri.data()),
                                    int(uri.size()));
                    reply.xselection.property = r.property;
                }
                XSendEvent(x, r.requestor, False, NoEventMask, &reply);
                XFlush(x);
            }
        }
        return false;
    };
    std::string failure;
    send("XdndEnter", version << 24, long(uriList), 0, 0);
    send("XdndPosition", 0, long(rootX) << 16 | rootY, CurrentTime, long(copy));
    if (!await("XdndStatus"))
        failure = "no XdndStatus";
    else {
        send("XdndDrop", 0, CurrentTime, 0, 0);
        if (!await("XdndFinished"))
            failure = "no XdndFinished";
    }
    XDestroyWindow(x, source);
    XFlush(x);
    return failure;
}

class DesktopTest : public e2e::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        dir_ = testing_support::makeScratchDir("symed-desktop");
        ASSERT_FALSE(dir_.empty()) << strerror(errno);
        fs::create_directories(dir_ / "home" / "libraries");
        library_ = dir_ / "home" / "libraries" / "logic-and-more-gates.sym";
        writeBytes(library_, fileOf(kBase));
    }
    void TearDown() override {
        symed_.reset();
        if (!dir_.empty())
            testing_support::removeScratchDir(dir_);
    }

    // The editor on the server with the library opened by its absolute path, HOME in the
    // test's folder and nothing else of the user's; HOME is its current directory.
    void startWithLibrary() { startWith({library_.string()}); }
    void startWith(const std::vector<std::string>& arguments) {
        auto env = e2e::programEnvironment(x_.get());
        env["HOME"] = (dir_ / "home").string();
        env["XDG_STATE_HOME"] = "";
        std::string error;
        std::vector<std::string> argv{binary_};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        symed_ = e2e::Process::start(argv, env, &error, -1, (dir_ / "home").string());
        ASSERT_TRUE(symed_) << error;
        ASSERT_NO_FATAL_FAILURE(awaitWindow());
        ASSERT_TRUE(x_->xdotool({"windowfocus", "--sync", std::to_string(window_.id)}));
    }

    // The window's title, waiting until it is `want`.
    std::string titleOnceItIs(const std::string& want) {
        std::string title;
        for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
             std::this_thread::sleep_for(50ms)) {
            title = x_->title(window_.id);
            if (title == want)
                return want;
        }
        return title;
    }

    // Ins and an element named `name`, every other field left empty.
    void insertElement(const std::string& name) {
        ASSERT_TRUE(x_->xdotool({"key", "--delay", "20", "Insert"}));
        ASSERT_TRUE(x_->xdotool({"type", "--delay", "20", name}));
        std::vector<std::string> enters{"key", "--delay", "20"};
        enters.insert(enters.end(), 8, "Return");
        ASSERT_TRUE(x_->xdotool(enters));
    }

    // The library opened, an element XOR inserted (unsaved work), then F4 on it and its
    // dialog answered half-way: a new name, a height, the info lines, two pins of which the
    // first is answered an input.
    void startHalfChange() {
        ASSERT_NO_FATAL_FAILURE(startServer());
        ASSERT_NO_FATAL_FAILURE(startWithLibrary());
        ASSERT_NO_FATAL_FAILURE(insertElement("XOR"));
        ASSERT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym* - ") + kTitle),
                  std::string("logic-and-more-gates.sym* - ") + kTitle);
        ASSERT_NO_FATAL_FAILURE(keys({"F4"}));
        ASSERT_NO_FATAL_FAILURE(type("HALF"));
        ASSERT_NO_FATAL_FAILURE(keys(
            {"Return", "7", "Return", "Return", "Return", "Return", "Return", "2", "Return", "1"}));
    }

    // Keys by their X names, one after the other.
    void keys(const std::vector<std::string>& names) {
        std::vector<std::string> args{"key", "--delay", "20"};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_TRUE(x_->xdotool(args));
    }
    void type(const std::string& text) {
        ASSERT_TRUE(x_->xdotool({"type", "--delay", "20", text}));
    }

    // A message box of `length` characters is up: its red face shows at its left end, where
    // neither the file-name dialog nor the entry dialog reaches.
    bool messageBoxUp(std::size_t length) {
        const screen_checks::MessageBoxPlace place = screen_checks::messageBoxPlace(length);
        const int row = (place.box.t + place.box.b) / 2;
        return x_->waitForPixel(window_.x + place.box.l + 2, window_.y + row, e2e::rgb(4, 9));
    }

    bool fileBecomes(const fs::path& path, const testing_support::Bytes& bytes) {
        for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
             std::this_thread::sleep_for(50ms))
            if (fs::exists(path) && readBytes(path) == bytes)
                return true;
        return false;
    }

    std::vector<fs::path> recoveryFiles() {
        std::vector<fs::path> files;
        const fs::path folder = dir_ / "home" / ".local" / "state" / "symed";
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".symed") // not the companions beside them
                    files.push_back(entry.path());
        return files;
    }

    fs::path dir_, library_;
};

TEST_F(DesktopTest, OpenedByItsPathEditedAndSavedBackWithCtrlS) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    EXPECT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle),
              std::string("logic-and-more-gates.sym - ") + kTitle);
    ASSERT_NO_FATAL_FAILURE(insertElement("XOR"));
    EXPECT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym* - ") + kTitle),
              std::string("logic-and-more-gates.sym* - ") + kTitle);
    ASSERT_TRUE(x_->xdotool({"key", "ctrl+s"}));
    EXPECT_TRUE(fileBecomes(library_, fileOf({element("AND"), element("OR"), element("XOR", 0)})));
    EXPECT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle),
              std::string("logic-and-more-gates.sym - ") + kTitle);
    // Undo brings back what the file held before, and the mark with it.
    ASSERT_TRUE(x_->xdotool({"key", "ctrl+z"}));
    EXPECT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym* - ") + kTitle),
              std::string("logic-and-more-gates.sym* - ") + kTitle);
    ASSERT_TRUE(x_->xdotool({"key", "ctrl+shift+z"}));
    EXPECT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle),
              std::string("logic-and-more-gates.sym - ") + kTitle);
    // Nothing unsaved: F10 ends at once.
    ASSERT_TRUE(x_->xdotool({"key", "F10"}));
    expectExit(0);
    EXPECT_EQ(fs::directory_iterator(dir_ / "home" / "libraries")->path(), library_);
}

TEST_F(DesktopTest, AWindowDestroyedByAnotherProgramEndsWithStatusThree) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_TRUE(x_->xdotool({"windowclose", std::to_string(window_.id)}));
    expectExit(3);
    EXPECT_EQ(symed_->stderrText(),
              "symed: lost the connection to the window (another program destroyed it)\n");
}

TEST_F(DesktopTest, AWindowDestroyedWithUnsavedWorkKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_NO_FATAL_FAILURE(insertElement("XOR"));
    ASSERT_EQ(titleOnceItIs(std::string("logic-and-more-gates.sym* - ") + kTitle),
              std::string("logic-and-more-gates.sym* - ") + kTitle);
    ASSERT_TRUE(x_->xdotool({"windowclose", std::to_string(window_.id)}));
    expectExit(3);
    const auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 1u) << symed_->stderrText();
    EXPECT_EQ(readBytes(files[0]), fileOf({element("AND"), element("OR"), element("XOR", 0)}));
    EXPECT_EQ(symed_->stderrText(),
              "symed: lost the connection to the window (another program destroyed it)\n"
              "symed: the unsaved library was kept in " +
                  files[0].string() + "\n");
}

TEST_F(DesktopTest, SigtermWithUnsavedWorkKeepsItInARecoveryFile) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_NO_FATAL_FAILURE(insertElement("NOT"));
    ASSERT_FALSE(titleOnceItIs(std::string("logic-and-more-gates.sym* - ") + kTitle).empty());
    // The unsaved question is up when the session ends: it must not hold the end.
    ASSERT_TRUE(x_->xdotool({"key", "F10"}));
    ASSERT_TRUE(x_->waitForPixel(window_.x + 319, window_.y + 216, e2e::rgb(4, 9)))
        << "the unsaved question is not up";
    ASSERT_EQ(kill(symed_->pid(), SIGTERM), 0);
    expectExit(0);
    const auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 1u) << symed_->stderrText();
    EXPECT_EQ(readBytes(files[0]), fileOf({element("AND"), element("OR"), element("NOT", 0)}));
    EXPECT_EQ(symed_->stderrText(),
              "symed: the unsaved library was kept in " + files[0].string() + "\n");
    EXPECT_EQ(readBytes(library_), fileOf(kBase));
}

// The names in `folder`; none when it is missing.
std::vector<std::string> namesOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The editor every end-to-end test starts, as it comes, keeps what it writes in the user's
// folders in the test's own: a recovery file goes to the test's state folder and the
// tester's is left as it was.
using UserFoldersTest = e2e::ProgramTest;

TEST_F(UserFoldersTest, ARecoveryFileGoesToTheTestsOwnStateFolder) {
    const auto& real = testing_support::realUserFolders();
    const fs::path testers =
        (real.contains("XDG_STATE_HOME")
             ? fs::path(real.at("XDG_STATE_HOME"))
             : fs::path(real.contains("HOME") ? real.at("HOME") : "/") / ".local" / "state") /
        "symed";
    const auto before = namesOf(testers);
    // The test's own state folder, which every program it starts is given.
    const fs::path own = fs::path(stateDir_) / "symed";

    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_TRUE(x_->xdotool({"windowfocus", "--sync", std::to_string(window_.id)}));
    std::vector<std::string> keys{"key", "--delay", "20", "Insert", "A"};
    keys.insert(keys.end(), 8, "Return");
    ASSERT_TRUE(x_->xdotool(keys));
    std::string title;
    for (auto deadline = Clock::now() + 5s;
         Clock::now() < deadline && title.find('*') == std::string::npos;
         std::this_thread::sleep_for(20ms))
        title = x_->title(window_.id);
    ASSERT_NE(title.find('*'), std::string::npos) << "nothing unsaved: " << title;
    ASSERT_EQ(kill(symed_->pid(), SIGTERM), 0);
    expectExit(0);
    EXPECT_EQ(namesOf(testers), before) << testers;
    const auto kept = namesOf(own);
    ASSERT_EQ(kept.size(), 1u) << symed_->stderrText();
    EXPECT_EQ(symed_->stderrText(),
              "symed: the unsaved library was kept in " + (own / kept[0]).string() + "\n");
}

// With nothing unsaved each of the signals of a session's end ends the editor as F10 would.
class EndSignalTest : public DesktopTest, public testing::WithParamInterface<int> {};

TEST_P(EndSignalTest, WithNothingUnsavedEndsAsBefore) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_EQ(kill(symed_->pid(), GetParam()), 0);
    expectExit(0);
    EXPECT_EQ(symed_->stderrText(), "");
    EXPECT_TRUE(recoveryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalTest, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST_F(DesktopTest, AFileDroppedOnTheWindowLoadsAsF3) {
    const fs::path other = dir_ / "home" / "dropped library.sym";
    writeBytes(other, fileOf({element("NAND", 6)}));
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_FALSE(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle).empty());
    EXPECT_EQ(dropOnWindow(x_->connection(), window_.id, window_.x + 300, window_.y + 200,
                           other.string()),
              "");
    EXPECT_EQ(titleOnceItIs(std::string("dropped library.sym - ") + kTitle),
              std::string("dropped library.sym - ") + kTitle);
    // Saved back where it came from.
    ASSERT_NO_FATAL_FAILURE(insertElement("NOR"));
    ASSERT_TRUE(x_->xdotool({"key", "ctrl+s"}));
    EXPECT_TRUE(fileBecomes(other, fileOf({element("NAND", 6), element("NOR", 0)})));
    EXPECT_EQ(readBytes(library_), fileOf(kBase));
}

// The window carries the program's 64 x 64 icon for the window manager's task list.
TEST_F(DesktopTest, TheWindowHasTheProgramsIcon) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    Display* x = x_->connection();
    Atom type;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(x, window_.id, XInternAtom(x, "_NET_WM_ICON", False), 0, 1 << 16,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON";
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    EXPECT_EQ(count, 2u + 64 * 64);
    // The icon's background is the editor's light blue, opaque (0xAARRGGBB).
    if (count == 2u + 64 * 64) {
        const unsigned long pixel = values[2 + 64 * 32 + 1] & 0xFFFFFFFFu;
        EXPECT_EQ(pixel, 0xFF5555FFu) << std::hex << pixel;
    }
    XFree(data);
}

// With no window manager the pointer over the window is the system's arrow, whose hot spot is
// its tip at the top left, not the server's cross (the root window's), whose hot spot is its
// middle.
TEST_F(DesktopTest, ThePointerIsAnArrowWithoutAWindowManager) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    Display* x = x_->connection();
    int event = 0, error = 0;
    if (!XFixesQueryExtension(x, &event, &error))
        GTEST_SKIP() << "the X server has no XFIXES to read the pointer with";
    ASSERT_TRUE(x_->xdotool(
        {"mousemove", std::to_string(window_.x + 320), std::to_string(window_.y + 240)}));
    int hotX = -1, hotY = -1, width = 0;
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        XFixesCursorImage* image = XFixesGetCursorImage(x);
        if (image == nullptr)
            continue;
        hotX = image->xhot;
        hotY = image->yhot;
        width = image->width;
        XFree(image);
        if (hotX < width / 4 && hotY < width / 4)
            break;
    }
    EXPECT_LT(hotX, width / 4) << "hot spot " << hotX << "," << hotY << " of " << width;
    EXPECT_LT(hotY, width / 4) << "hot spot " << hotX << "," << hotY << " of " << width;
}

// With no window manager nothing keeps the window at its minimum size: made smaller, it shows
// the whole screen scaled down, the status bar at its foot.
TEST_F(DesktopTest, ASmallerWindowShowsTheWholePictureScaledDown) {
    ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_TRUE(x_->xdotool({"windowsize", std::to_string(window_.id), "320", "240"}));
    // The status bar's light grey face (7) is at rows 462-477 of the screen, 231-238 of the
    // half-size picture; its title's first letter starts at column 20, 10 in the picture.
    const e2e::Rgb24 lightGrey = e2e::rgb(7, 0);
    EXPECT_TRUE(x_->waitForPixel(window_.x + 300, window_.y + 235, lightGrey))
        << e2e::hex(x_->pixel(window_.x + 300, window_.y + 235));
    EXPECT_TRUE(x_->waitForPixel(window_.x + 160, window_.y + 100, e2e::rgb(9, 9)))
        << e2e::hex(x_->pixel(window_.x + 160, window_.y + 100));
}

// The first window under a window manager on 2560 x 1440: the largest whole multiple that
// fits the work area with the manager's frame, all of it on the screen.
struct Manager {
    const char* name;
    std::vector<std::string> command; // the configuration file follows
    const char* configuration;
};

void PrintTo(const Manager& m, std::ostream* out) {
    *out << m.name;
}

class FirstWindowTest : public DesktopTest, public testing::WithParamInterface<Manager> {};

TEST_P(FirstWindowTest, FitsTheScreenWithItsFrame) {
    const Manager& m = GetParam();
    if (!e2e::onPath(m.command[0]))
        GTEST_SKIP() << m.command[0] << " is needed to run the editor under it";
    ASSERT_NO_FATAL_FAILURE(startServer(2560, 1440));
    const fs::path config = dir_ / "manager.xml";
    std::ofstream(config) << m.configuration;
    std::vector<std::string> argv = m.command;
    argv.push_back(config.string());
    std::string error;
    auto manager = e2e::Process::start(argv, x_->environment(), &error);
    ASSERT_TRUE(manager) << error;
    ASSERT_TRUE(x_->waitForWindowManager()) << manager->stderrText();
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    // The manager places the window, then the editor fits it: wait for the size to settle.
    std::optional<e2e::WindowInfo> now;
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        now = x_->waitForWindow(symed_->pid());
        if (now && now->width == 1280)
            break;
    }
    ASSERT_TRUE(now);
    EXPECT_EQ(now->width, 1280); // 1920 x 1440 would leave no room for the title bar
    EXPECT_EQ(now->height, 960);
    EXPECT_GT(now->y, 0); // the frame's title bar above it is on the screen
    EXPECT_LE(now->y + now->height, 1440);
    EXPECT_GE(now->x, 0);
    EXPECT_LE(now->x + now->width, 2560);
    symed_.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Managers, FirstWindowTest,
    testing::Values(Manager{"jwm", {"jwm", "-f"}, "<?xml version=\"1.0\"?>\n<JWM/>\n"},
                    Manager{"openbox",
                            {"openbox", "--config-file"},
                            "<?xml version=\"1.0\"?>\n"
                            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n"}),
    [](const testing::TestParamInfo<Manager>& info) { return std::string(info.param.name); });

// The characters of a UTF-8 text: its bytes in code page 866.
std::size_t characters(const std::string& utf8) {
    return std::size_t(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

const std::string kUnsavedQuestion = "Библиотека не сохранена. Enter - продолжить, Esc - отмена.";
const std::string kReplaceQuestion = "Файл существует. Enter - заменить, Esc - отмена.";

// How a Change is cut short under the user.
struct CutShort {
    const char* name;
    int signal;   // sent to the editor; 0 for none
    bool killX;   // the X server ends under it
    bool destroy; // another program destroys the window
    int status;
};

void PrintTo(const CutShort& c, std::ostream* out) {
    *out << c.name;
}

class ChangeCutShortTest : public DesktopTest, public testing::WithParamInterface<CutShort> {};

// The element stays exactly as it was before F4, in the recovery file the end writes.
TEST_P(ChangeCutShortTest, KeepsTheElementAsItWas) {
    const CutShort& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startHalfChange());
    // The pin panel is up, light magenta below the dialog: the element has pins by now.
    ASSERT_TRUE(x_->waitForPixel(window_.x + 460, window_.y + 260, e2e::rgb(13, 9)))
        << "the dialog did not reach the first pin";
    if (c.signal != 0) {
        ASSERT_EQ(kill(symed_->pid(), c.signal), 0);
    }
    if (c.killX)
        x_->stop();
    if (c.destroy) {
        ASSERT_TRUE(x_->xdotool({"windowclose", std::to_string(window_.id)}));
    }
    expectExit(c.status);
    const auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 1u) << symed_->stderrText();
    EXPECT_EQ(readBytes(files[0]), fileOf({element("AND"), element("OR"), element("XOR", 0)}));
    EXPECT_EQ(readBytes(library_), fileOf(kBase));
}

INSTANTIATE_TEST_SUITE_P(Endings, ChangeCutShortTest,
                         testing::Values(CutShort{"SIGTERM", SIGTERM, false, false, 0},
                                         CutShort{"SIGHUP", SIGHUP, false, false, 0},
                                         CutShort{"SIGINT", SIGINT, false, false, 0},
                                         CutShort{"XServerGone", 0, true, false, 3},
                                         CutShort{"WindowDestroyed", 0, false, true, 3}),
                         [](const testing::TestParamInfo<CutShort>& info) {
                             return std::string(info.param.name);
                         });

// The window closed in the middle of Change, and Esc at the unsaved question: the element is
// as it was, and Ctrl+S writes it so.
TEST_F(DesktopTest, AChangeEndedByClosingTheWindowKeepsTheElement) {
    ASSERT_NO_FATAL_FAILURE(startHalfChange());
    x_->sendDeleteWindow(window_.id);
    ASSERT_TRUE(messageBoxUp(characters(kUnsavedQuestion))) << "the unsaved question is not up";
    ASSERT_NO_FATAL_FAILURE(keys({"Escape", "ctrl+s"}));
    EXPECT_TRUE(fileBecomes(library_, fileOf({element("AND"), element("OR"), element("XOR", 0)})));
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// An Insert cut short by the end of the session leaves no half-entered element behind:
// nothing was unsaved, so nothing is written.
TEST_F(DesktopTest, AnInsertCutShortLeavesNothingToKeep) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_NO_FATAL_FAILURE(keys({"Insert"}));
    ASSERT_NO_FATAL_FAILURE(type("HALF"));
    // The dialog's magenta face is up.
    ASSERT_TRUE(x_->waitForPixel(window_.x + 460, window_.y + 210, e2e::rgb(5, 9)));
    ASSERT_EQ(kill(symed_->pid(), SIGTERM), 0);
    expectExit(0);
    EXPECT_TRUE(recoveryFiles().empty()) << symed_->stderrText();
    EXPECT_EQ(symed_->stderrText(), "");
}

// After New the library has no file: Ctrl+S asks for a name rather than writing one element
// over the library the editor was started with.
TEST_F(DesktopTest, NewForgetsTheFileAndCtrlSAsksForAName) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_FALSE(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle).empty());
    ASSERT_NO_FATAL_FAILURE(keys({"F1"}));
    ASSERT_NO_FATAL_FAILURE(type("N"));
    ASSERT_NO_FATAL_FAILURE(
        keys({"Return", "Return", "Return", "Return", "Return", "Return", "Return", "Return"}));
    EXPECT_EQ(titleOnceItIs(std::string("Без имени* - ") + kTitle),
              std::string("Без имени* - ") + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+s"}));
    // F2's dialog: "File name: " in yellow on its red face.
    ASSERT_TRUE(x_->waitForPixel(window_.x + 176, window_.y + 239, e2e::rgb(4, 9)));
    ASSERT_NO_FATAL_FAILURE(type("fresh.sym"));
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_TRUE(fileBecomes(dir_ / "home" / "fresh.sym", fileOf({element("N", 0)})));
    EXPECT_EQ(titleOnceItIs(std::string("fresh.sym - ") + kTitle),
              std::string("fresh.sym - ") + kTitle);
    EXPECT_EQ(readBytes(library_), fileOf(kBase));
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// F2 onto another existing file asks first: Esc writes nothing, Enter replaces it. The
// library's own file reached through a link is written without a question.
TEST_F(DesktopTest, F2AsksBeforeReplacingAnotherFile) {
    const fs::path other = dir_ / "home" / "other.sym";
    const testing_support::Bytes otherBytes = fileOf({element("KEEP", 9)});
    writeBytes(other, otherBytes);
    fs::create_symlink(library_, dir_ / "home" / "own.sym");
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_NO_FATAL_FAILURE(insertElement("XOR"));
    const testing_support::Bytes work = fileOf({element("AND"), element("OR"), element("XOR", 0)});
    ASSERT_NO_FATAL_FAILURE(keys({"F2"}));
    ASSERT_NO_FATAL_FAILURE(type("other.sym"));
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    ASSERT_TRUE(messageBoxUp(characters(kReplaceQuestion))) << "no question before the save";
    ASSERT_NO_FATAL_FAILURE(keys({"Escape"}));
    // Esc saved nothing: the own file is written through its link without a question.
    ASSERT_NO_FATAL_FAILURE(keys({"F2"}));
    ASSERT_NO_FATAL_FAILURE(type("own.sym"));
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_TRUE(fileBecomes(library_, work));
    EXPECT_EQ(readBytes(other), otherBytes);
    EXPECT_TRUE(fs::is_symlink(dir_ / "home" / "own.sym"));
    ASSERT_NO_FATAL_FAILURE(keys({"F2"}));
    ASSERT_NO_FATAL_FAILURE(type("other.sym"));
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    ASSERT_TRUE(messageBoxUp(characters(kReplaceQuestion)));
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_TRUE(fileBecomes(other, work));
    EXPECT_EQ(titleOnceItIs(std::string("other.sym - ") + kTitle),
              std::string("other.sym - ") + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// A library whose name fills the file system's limit still gets its recovery file, under a
// shortened name beside a companion that remembers its whole path; loaded with `symed FILE`
// the work belongs to that path again, unsaved, and Ctrl+S puts it back there.
TEST_F(DesktopTest, ARecoveryFileOfALongNameBringsTheWorkBackWhereItBelongs) {
    const fs::path longName = dir_ / "home" / "libraries" / (std::string(236, 'L') + ".sym");
    writeBytes(longName, fileOf(kBase));
    library_ = longName;
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_NO_FATAL_FAILURE(insertElement("XOR"));
    ASSERT_FALSE(titleOnceItIs(longName.filename().string() + "* - " + kTitle).empty());
    ASSERT_EQ(kill(symed_->pid(), SIGTERM), 0);
    expectExit(0);
    const auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 1u) << symed_->stderrText();
    const testing_support::Bytes work = fileOf({element("AND"), element("OR"), element("XOR", 0)});
    EXPECT_EQ(readBytes(files[0]), work);
    EXPECT_LE(files[0].filename().string().size(), 255u);
    EXPECT_EQ(files[0].filename().string().rfind(std::string(200, 'L'), 0), 0u);

    ASSERT_NO_FATAL_FAILURE(startWith({files[0].string()}));
    EXPECT_EQ(titleOnceItIs(longName.filename().string() + "* - " + kTitle),
              longName.filename().string() + "* - " + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+s"}));
    EXPECT_TRUE(fileBecomes(longName, work));
    EXPECT_EQ(titleOnceItIs(longName.filename().string() + " - " + kTitle),
              longName.filename().string() + " - " + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// Unsaved work of an earlier run, never loaded, is offered once at the start: Esc goes on
// without it (and the next start offers it again), Enter loads it, after which it is not
// offered any more. symed --recover lists every recovery file, newest first.
TEST_F(DesktopTest, TheStartOffersUnsavedWorkUntilItIsLoaded) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    // Two runs end under the editor, each with its work unsaved; the second is offered the
    // first's work at its start, and puts it off.
    const std::size_t olderQuestion =
        characters("Найдена несохранённая работа: logic-and-m.... Enter - загрузить, Esc - позже.");
    const fs::path first = library_, second = dir_ / "home" / "libraries" / "second.sym";
    writeBytes(second, fileOf({element("NAND", 6)}));
    for (const fs::path& file : {first, second}) {
        library_ = file;
        ASSERT_NO_FATAL_FAILURE(startWithLibrary());
        if (file == second) {
            ASSERT_TRUE(messageBoxUp(olderQuestion)) << "the first run's work was not offered";
            ASSERT_NO_FATAL_FAILURE(keys({"Escape"}));
        }
        ASSERT_NO_FATAL_FAILURE(insertElement("NEW"));
        ASSERT_EQ(titleOnceItIs(file.filename().string() + "* - " + kTitle),
                  file.filename().string() + "* - " + kTitle);
        ASSERT_EQ(kill(symed_->pid(), SIGTERM), 0);
        expectExit(0);
    }
    auto files = recoveryFiles();
    ASSERT_EQ(files.size(), 2u);
    // The newer first; the older is made a day older still.
    if (files[0].filename().string().rfind("second", 0) != 0)
        std::swap(files[0], files[1]);
    fs::last_write_time(files[1], fs::last_write_time(files[1]) - std::chrono::hours(24));

    auto env = e2e::programEnvironment(nullptr);
    env["HOME"] = (dir_ / "home").string();
    env["XDG_STATE_HOME"] = "";
    std::string error;
    auto list = e2e::Process::start({binary_, "--recover"}, env, &error, -1, {}, true);
    ASSERT_TRUE(list) << error;
    e2e::expectExit(*list, 0);
    const std::string listed = list->stdoutText();
    const std::size_t newer = listed.find("\t" + files[0].string() + "\t" + second.string() + "\n");
    const std::size_t older =
        listed.find("\t" + files[1].string() + "\t" +
                    (dir_ / "home" / "libraries" / "logic-and-more-gates.sym").string() + "\n");
    EXPECT_NE(newer, std::string::npos) << listed;
    EXPECT_NE(older, std::string::npos) << listed;
    EXPECT_LT(newer, older) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;

    // "Найдена несохранённая работа: second.sym. Enter - загрузить, Esc - позже."
    const std::size_t question = characters("Найдена несохранённая работа: second.sym. Enter - "
                                            "загрузить, Esc - позже.");
    ASSERT_NO_FATAL_FAILURE(startWith({}));
    ASSERT_TRUE(messageBoxUp(question)) << "the start did not offer the work";
    ASSERT_NO_FATAL_FAILURE(keys({"Escape"}));
    EXPECT_EQ(titleOnceItIs(kTitle), kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);

    ASSERT_NO_FATAL_FAILURE(startWith({}));
    ASSERT_TRUE(messageBoxUp(question)) << "Esc put the offer off for good";
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_EQ(titleOnceItIs(std::string("second.sym* - ") + kTitle),
              std::string("second.sym* - ") + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+s"}));
    EXPECT_TRUE(fileBecomes(second, fileOf({element("NAND", 6), element("NEW", 0)})));
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);

    // Loaded once, it is offered no more; the older one, never loaded, is.
    ASSERT_NO_FATAL_FAILURE(startWith({}));
    ASSERT_TRUE(messageBoxUp(olderQuestion)) << "the older work was not offered";
    ASSERT_NO_FATAL_FAILURE(keys({"Escape", "F10"}));
    expectExit(0);
}

// A file named at start that is not there yet is reported as before, and becomes the new
// library's file: New and Ctrl+S create it, however long its path. A directory named at start
// is told for what it is, and is no file of the library's.
TEST_F(DesktopTest, AMissingFileNamedAtStartIsCreatedByCtrlS) {
    const fs::path fresh = dir_ / "home" / "libraries" / "a-library-of-gates-yet-to-be-made.symed";
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWith({fresh.string()}));
    ASSERT_TRUE(messageBoxUp(characters("Файл не найден."))) << "no message for the missing file";
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_EQ(titleOnceItIs(fresh.filename().string() + " - " + kTitle),
              fresh.filename().string() + " - " + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"F1"}));
    ASSERT_NO_FATAL_FAILURE(type("N"));
    ASSERT_NO_FATAL_FAILURE(
        keys({"Return", "Return", "Return", "Return", "Return", "Return", "Return", "Return"}));
    EXPECT_EQ(titleOnceItIs(fresh.filename().string() + "* - " + kTitle),
              fresh.filename().string() + "* - " + kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"ctrl+s"}));
    EXPECT_TRUE(fileBecomes(fresh, fileOf({element("N", 0)})));
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

TEST_F(DesktopTest, ADirectoryNamedAtStartIsToldForWhatItIs) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_NO_FATAL_FAILURE(startWith({(dir_ / "home" / "libraries").string()}));
    ASSERT_TRUE(messageBoxUp(characters("Это каталог, а не файл."))) << "no message for it";
    ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    EXPECT_EQ(titleOnceItIs(kTitle), kTitle);
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// The desktop's screen saver (and the lock that comes with it) starts while the editor is
// open and idle, as with any other program: the editor does not hold it off.
TEST_F(DesktopTest, TheScreenSaverStartsWhileTheEditorIsIdle) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    Display* x = x_->connection();
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(x, &event, &error))
        GTEST_SKIP() << "the X server has no MIT-SCREEN-SAVER to ask";
    ASSERT_NO_FATAL_FAILURE(startWithLibrary());
    ASSERT_FALSE(titleOnceItIs(std::string("logic-and-more-gates.sym - ") + kTitle).empty());
    // One idle second starts the saver.
    XSetScreenSaver(x, 1, 0, DontPreferBlanking, AllowExposures);
    XResetScreenSaver(x);
    XFlush(x);
    int state = ScreenSaverOff;
    for (auto deadline = Clock::now() + 8s; Clock::now() < deadline && state != ScreenSaverOn;
         std::this_thread::sleep_for(100ms)) {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (XScreenSaverQueryInfo(x, DefaultRootWindow(x), info))
            state = info->state;
        XFree(info);
    }
    EXPECT_EQ(state, ScreenSaverOn) << "the screen saver was held off";
    ASSERT_NO_FATAL_FAILURE(keys({"F10"}));
    expectExit(0);
}

// Made smaller than the screen, the window's picture averages the pixels each of its pixels
// covers: every 2 x 2 block of the title that holds a stroke of a letter shows some of it,
// where dropping every other row and column would lose half the strokes.
TEST_F(DesktopTest, ASmallerWindowKeepsTheStrokesOfLetters) {
    ASSERT_NO_FATAL_FAILURE(startServer(640, 480));
    ASSERT_NO_FATAL_FAILURE(startWith({}));
    ASSERT_TRUE(x_->xdotool({"windowsize", std::to_string(window_.id), "320", "240"}));
    const e2e::Rgb24 lightGrey = e2e::rgb(7, 9);
    ASSERT_TRUE(x_->waitForPixel(window_.x + 300, window_.y + 235, lightGrey));
    platform::HeadlessHost host;
    const e2e::Screen expected = e2e::editorScreen(host);
    constexpr std::uint8_t kLightCyan = 11;
    int strokes = 0, shown = 0;
    std::vector<e2e::Rgb24> picture;
    for (auto deadline = Clock::now() + 5s; Clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        picture = x_->capture(window_.x, window_.y, 320, 240);
        strokes = shown = 0;
        for (int by = 466 / 2; by < 474 / 2; ++by)
            for (int bx = 16 / 2; bx < 360 / 2; ++bx) {
                bool stroke = false;
                for (int i = 0; i < 4; ++i)
                    stroke |= expected.fb.at(2 * bx + i % 2, 2 * by + i / 2) == kLightCyan;
                if (!stroke)
                    continue;
                ++strokes;
                shown += picture[std::size_t(by) * 320 + bx] != lightGrey;
            }
        if (strokes > 0 && shown == strokes)
            break;
    }
    EXPECT_GT(strokes, 100);
    EXPECT_EQ(shown, strokes) << "strokes of the title lost in the smaller picture";
}

} // namespace
