/*
 * Runs programs as child processes and drives them on an X server started for the purpose.
 * Process::start() forks and execs with a merged environment and output files, and the object then
 * owns the child and those files until its destructor ends the one and unlinks the others. XServer
 * builds on it: it launches Xvfb, learns the display number through a pipe and keeps one Xlib
 * connection, which its window searches, screen captures and waits share. The XServer waits poll
 * that connection, testing before they look at the deadline, so a zero timeout still tests once.
 * After stop() the connection is null and must not be used by those methods.
 */
#include "e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

constexpr auto kPollStep = 10ms;
constexpr auto kServerStartTimeout = 10s;
constexpr auto kTermGrace = 2s;

// Windows come and go while the tree is walked; a vanished one is no failure of the test.
int ignoreXErrors(Display*, XErrorEvent*) {
    // Returning at all is the point: Xlib's default handler ends the process on an error. The
    // failed call then reports failure to its caller, which is where it is dealt with.
    return 0;
}

// Creates an empty file and returns its path, or an empty string when that fails. The caller has
// to unlink it.
std::string tempFile(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "-XXXXXX";
    // mkstemp() overwrites the X's in place, so it needs a writable, null-terminated copy of the
    // path.
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0)
        return {};
    close(fd);
    return buffer.data();
}

// Lays `env` over the inherited variables and returns NAME=value strings. An empty value in `env`
// erases the name, so {"DISPLAY", ""} leaves the child without DISPLAY rather than with an empty
// one.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        auto eq = text.find('=');
        if (eq != std::string::npos)
            all[text.substr(0, eq)] = text.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
        if (value.empty())
            all.erase(name);
        else
            all[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        out.push_back(name + "=" + value);
    return out;
}

// The result borrows the strings' buffers: `strings` must outlive it and stay unchanged. The null
// at the end is the terminator that exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Lowest set bit of a colour mask and its width, to read one channel out of an X pixel.
int channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no set bit, and the loop below would never find one.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    unsigned long max = mask >> shift;
    unsigned long value = (pixel & mask) >> shift;
    // Scales the channel to 0..255 whatever its width. With mask 0xF800 the shift is 11 and max is
    // 31, so a value of 16 gives 16 * 255 / 31 = 131; an 8-bit channel has max 255 and comes out
    // unchanged.
    return int(value * 255 / max);
}

std::string windowTitle(Display* x, Window w) {
    Atom netWmName = XInternAtom(x, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length is counted in 32-bit units, so 1024 reads at most 4096 bytes of title.
    if (XGetWindowProperty(x, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data)
        XFree(data);
    return title;
}

std::optional<pid_t> windowPid(Display* x, Window w) {
    Atom netWmPid = XInternAtom(x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    if (XGetWindowProperty(x, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, so the value
        // must be read as one and then narrowed.
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    }
    if (data)
        XFree(data);
    return pid;
}

} // namespace

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry, as in "/bin::/usr/bin", stands for the current directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// --- Process -----------------------------------------------------------------------------

Process::~Process() {
    if (running()) {
        // running() has just found the child not yet reaped, so its pid cannot have passed to
        // another process.
        kill(pid_, SIGTERM);
        waitExit(kTermGrace); // kills it when SIGTERM was not enough
    }
    for (const std::string& path : {stderrPath_, stdoutPath_})
        if (!path.empty())
            unlink(path.c_str());
}

// Turns a wait status into the stored exit status; a child ended by SIGTERM (15) gives 143. Once
// status_ is set, running() makes no further waitpid() call, which matters because the pid may be
// reused after reaping.
void Process::reap(int status) {
    if (WIFEXITED(status))
        status_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        status_ = 128 + WTERMSIG(status);
    else
        status_ = -1;
}

bool Process::running() {
    // pid_ stays -1 when the fork failed. Without this test the destructor would go on to signal
    // -1, which kill() takes to mean every process it may signal.
    if (status_ || pid_ <= 0)
        return false;
    int status = 0;
    // This is more than a query: with WNOHANG it returns 0 while the child runs, and once the
    // child has ended it collects the status, which can be had only once.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reap(status);
        return false;
    }
    return true;
}

std::optional<int> Process::waitExit(Clock::duration timeout) {
    auto deadline = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking waitpid() that follows has an
            // end to wait for. The status is still recorded: this call returns nothing, but a
            // later one returns the stored value, 137 for a child ended by this signal.
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            reap(status);
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollStep / 2);
    }
    return status_;
}

namespace {

// Reads what the file holds at this moment, so it also works while the child is still writing. An
// empty path, as for standard output that was not kept, gives empty text.
std::string fileText(const std::string& path) {
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::string Process::stderrText() const {
    return fileText(stderrPath_);
}

std::string Process::stdoutText() const {
    return fileText(stdoutPath_);
}

long Process::cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces: the 12th
    // and 13th of them are utime and stime (fields 14 and 15 of proc(5)).
    auto close = stat.rfind(')');
    // With no such process the file cannot be read, the text is empty and there is no parenthesis
    // to find.
    if (close == std::string::npos)
        return -1;
    // Skips the parenthesis and the space after it, so that the first word read is field 3, the
    // state. Index 11 is therefore field 14 and index 12 field 15.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = -1, stime = -1;
    for (int i = 0; i < 13 && fields >> field; ++i) {
        if (i == 11)
            utime = std::stol(field);
        if (i == 12)
            stime = std::stol(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// A non-null result means only that the fork succeeded: a program that cannot be executed shows up
// later as exit status 127. `error` is written without a check, so it must not be null.
std::unique_ptr<Process> Process::start(const std::vector<std::string>& argv,
                                        const std::map<std::string, std::string>& env,
                                        std::string* error, int inheritFd,
                                        const std::string& workingDir, bool keepStdout) {
    std::string errPath = tempFile("e2e-stderr");
    std::string outPath = keepStdout ? tempFile("e2e-stdout") : std::string();
    if (errPath.empty() || (keepStdout && outPath.empty())) {
        *error = "cannot make a file for the child's output";
        return nullptr;
    }
    // exec wants writable char pointers, hence the copy. The arrays are built before the fork so
    // that the child need not allocate for them, which could block if another thread held the
    // heap's lock at that moment.
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = mergedEnvironment(env);
    std::vector<char*> argp = pointers(args), envp = pointers(envStrings);

    int errFd = open(errPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int outFd = keepStdout ? open(outPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : nullFd;
    if (errFd < 0 || nullFd < 0 || outFd < 0) {
        *error = "cannot open the files for the child";
        return nullptr;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // The copies that dup2() makes lack the close-on-exec flag, so 0, 1 and 2 survive the exec
        // while the descriptors they came from are closed by it.
        dup2(nullFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        // The flag is cleared in the child alone; in this process the descriptor keeps it and does
        // not leak into children started later.
        if (inheritFd >= 0)
            fcntl(inheritFd, F_SETFD, 0);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0)
            _exit(127);
        // execvpe() looks for the program on this process's PATH, not on the one in `env`. If it
        // returns, it has failed, and _exit() leaves without running the exit handlers or flushing
        // the stdio buffers copied from the parent.
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(errFd);
    // Without `keepStdout`, outFd is the same descriptor as nullFd and must be closed only once.
    if (keepStdout)
        close(outFd);
    close(nullFd);
    auto process = std::unique_ptr<Process>(new Process());
    process->stderrPath_ = errPath;
    process->stdoutPath_ = outPath;
    if (pid < 0) {
        *error = std::string("fork: ") + std::strerror(errno);
        return nullptr; // the destructor removes the files
    }
    process->pid_ = pid;
    return process;
}

// Returns nothing also when the tool could not be started; a tool that is not installed gives 127
// instead. Its output files go away with the Process on return.
std::optional<int> runTool(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env, Clock::duration timeout) {
    std::string error;
    auto tool = Process::start(argv, env, &error);
    if (!tool)
        return std::nullopt;
    return tool->waitExit(timeout);
}

std::optional<std::string> toolOutput(const std::vector<std::string>& argv,
                                      const std::map<std::string, std::string>& env,
                                      Clock::duration timeout) {
    std::string error;
    auto tool = Process::start(argv, env, &error, -1, {}, true);
    // An empty optional compares unequal to 0, so a timeout is rejected here together with a
    // non-zero exit status.
    if (!tool || tool->waitExit(timeout) != 0)
        return std::nullopt;
    return tool->stdoutText();
}

// --- XServer -----------------------------------------------------------------------------

std::unique_ptr<XServer> XServer::start(std::string* error, int width, int height) {
    // Xvfb picks a free display number itself and writes it to this pipe once it listens.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return nullptr;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    auto server = std::unique_ptr<XServer>(new XServer());
    server->server_ = Process::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      screen, "-nolisten", "tcp", "-noreset"},
                                     {}, error, fds[1]);
    // Xvfb must hold the only write end left: if it dies early, read() below then sees the end of
    // the pipe at once instead of waiting out the deadline.
    close(fds[1]);
    if (!server->server_) {
        close(fds[0]);
        return nullptr;
    }

    std::string number;
    auto deadline = Clock::now() + kServerStartTimeout;
    // The newline marks the number as complete: "99\n" becomes display ":99", while "9" followed
    // by the end of the pipe is refused below, as it may be cut short.
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fds[0], POLLIN, 0};
        // Each poll gets only the time that is left, so slow single bytes cannot stretch the total
        // wait.
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        *error = "Xvfb did not start: " + server->server_->stderrText();
        return nullptr;
    }
    number.pop_back();
    server->display_ = ":" + number;

    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(ignoreXErrors);
    // Connecting shares the deadline with the wait for the number, so both together have
    // kServerStartTimeout. On failure the destructor of `server` ends Xvfb.
    while (!(server->x_ = XOpenDisplay(server->display_.c_str()))) {
        if (Clock::now() >= deadline) {
            *error = "cannot connect to Xvfb on " + server->display_;
            return nullptr;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return server;
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    // The connection is closed while the server still lives; Xlib treats a lost server as a fatal
    // I/O error and would end this process. Both members are null afterwards, so the destructor
    // may call this again.
    if (x_)
        XCloseDisplay(x_);
    x_ = nullptr;
    server_.reset();
}

std::map<std::string, std::string> XServer::environment() const {
    return {{"DISPLAY", display_}};
}

std::vector<Rgb24> XServer::capture(int x, int y, int w, int h) const {
    std::vector<Rgb24> out;
    // Reading the root window gives the screen with the windows on it. A rectangle that reaches
    // outside the screen is an X error, so the image is null and the result empty.
    XImage* image =
        XGetImage(x_, DefaultRootWindow(x_), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.reserve(std::size_t(w) * std::size_t(h));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            unsigned long p = XGetPixel(image, col, row);
            // Packs the channels as red, green, blue from the top: 0x12, 0x34 and 0x56 give
            // 0x123456.
            out.push_back(Rgb24(channel(p, image->red_mask) << 16 |
                                channel(p, image->green_mask) << 8 | channel(p, image->blue_mask)));
        }
    XDestroyImage(image);
    return out;
}

Rgb24 XServer::pixel(int x, int y) const {
    auto one = capture(x, y, 1, 1);
    // The value for an unreadable point has its top byte set, so it equals no 0xRRGGBB colour and
    // waitForPixel() cannot take it for a match.
    return one.empty() ? 0xFFFFFFFF : one[0];
}

bool XServer::waitForPixel(int x, int y, Rgb24 color, Clock::duration timeout) const {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        if (pixel(x, y) == color)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

bool XServer::waitForButtons(unsigned mask, Clock::duration timeout) const {
    constexpr unsigned kButtons =
        Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Window root, child;
        int rootX, rootY, x, y;
        unsigned state = 0;
        XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &rootX, &rootY, &x, &y, &state);
        // `state` also carries modifier keys such as Shift, which are masked off. The match is
        // exact: a mask of 0 waits until all five buttons are up.
        if ((state & kButtons) == mask)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

namespace {

// The first viewable window of process `pid` under `parent`, depth first: a top-level window,
// or one that a window manager has put inside its frame.
std::optional<WindowInfo> findWindow(Display* x, Window parent, pid_t pid) {
    Window rootOut, parentOut;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<WindowInfo> found;
    if (!XQueryTree(x, parent, &rootOut, &parentOut, &children, &count))
        return found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // The attributes cannot be read when the window has just vanished. A window that is not
        // viewable is skipped with its whole subtree, since nothing inside it can be viewable
        // either.
        if (!XGetWindowAttributes(x, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // A window without a pid compares unequal too, so frames and other processes' windows are
        // searched inside rather than passed over.
        if (windowPid(x, children[i]) != pid) {
            found = findWindow(x, children[i], pid);
            continue;
        }
        WindowInfo info;
        info.id = children[i];
        Window child;
        // The attributes give a position relative to the parent, which may be a frame. Translating
        // the window's own (0, 0) to the root gives its place on the screen.
        XTranslateCoordinates(x, children[i], DefaultRootWindow(x), 0, 0, &info.x, &info.y, &child);
        info.width = attributes.width;
        info.height = attributes.height;
        info.title = windowTitle(x, children[i]);
        found = info;
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

std::optional<WindowInfo> XServer::waitForWindow(pid_t pid, Clock::duration timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        std::optional<WindowInfo> found = findWindow(x_, DefaultRootWindow(x_), pid);
        if (found || Clock::now() >= deadline)
            return found;
        std::this_thread::sleep_for(kPollStep);
    }
}

std::string XServer::title(Window window) const {
    return windowTitle(x_, window);
}

std::optional<WindowInfo> XServer::waitForFirstFrame(pid_t pid, Clock::duration timeout) {
    // The window is looked for again each time: a window manager may move it meanwhile, and
    // only the part on the screen can be read.
    const int screenWidth = DisplayWidth(x_, DefaultScreen(x_)),
              screenHeight = DisplayHeight(x_, DefaultScreen(x_));
    auto deadline = Clock::now() + timeout;
    for (;;) {
        std::optional<WindowInfo> window = findWindow(x_, DefaultRootWindow(x_), pid);
        if (window) {
            // Clips the window to the screen, because capture() yields nothing for a rectangle
            // that sticks out. A window at x = -10 with width 100 is read from column 0 up to 90.
            const int left = std::max(window->x, 0), top = std::max(window->y, 0);
            const int right = std::min(window->x + window->width, screenWidth),
                      bottom = std::min(window->y + window->height, screenHeight);
            if (right > left && bottom > top) {
                const std::vector<Rgb24> shown = capture(left, top, right - left, bottom - top);
                // Looks for two neighbouring pixels that differ; if there are none, the whole area
                // has one colour. An empty capture finds none either, so the wait goes on.
                if (std::adjacent_find(shown.begin(), shown.end(), std::not_equal_to<>()) !=
                    shown.end())
                    return window;
            }
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(kPollStep);
    }
}

bool XServer::waitForWindowManager(Clock::duration timeout) const {
    Atom check = XInternAtom(x_, "_NET_SUPPORTING_WM_CHECK", False);
    auto deadline = Clock::now() + timeout;
    for (;;) {
        Atom type;
        int format;
        // Starts at 0 so that a failed request, which may leave it unset, is not taken for a
        // window manager.
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(x_, DefaultRootWindow(x_), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data);
        if (data)
            XFree(data);
        if (count == 1)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

void XServer::sendDeleteWindow(Window window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. It is only a request, and the client decides whether to close.
    XSendEvent(x_, window, False, NoEventMask, &e);
    // Xlib buffers requests; without the flush the event could stay in this process until a later
    // call.
    XFlush(x_);
}

bool XServer::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A timeout or a failed start gives an empty optional, which is not equal to 0 and so counts
    // as failure.
    return runTool(argv, environment()) == 0;
}

// --- the program under test ----------------------------------------------------------------

std::string symedBinary() {
    const char* path = std::getenv("SYMED_BINARY");
    return path ? path : "";
}

std::map<std::string, std::string> symedEnvironment(const XServer* server) {
    // The empty values are orders to remove the variable, carried out when Process::start() merges
    // the environments.
    std::map<std::string, std::string> env{{"DISPLAY", server ? server->display() : ""},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"SDL_VIDEODRIVER", ""}};
    // Unsetting WAYLAND_DISPLAY is not enough here: a Wayland client then tries the default socket
    // name in XDG_RUNTIME_DIR and could still find a display.
    if (!server)
        env["XDG_RUNTIME_DIR"] = "";
    return env;
}

} // namespace e2e
