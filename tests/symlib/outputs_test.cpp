// symlib's outputs as files: every kind written through a symbolic link and over a private
// file, a render that meets a full disk or a target it cannot replace (and replaces none),
// renders into one folder at once, and runs killed part way leaving nothing behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/memory_limit.h"
#include "symlib/commands/file_names.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;
namespace fs = std::filesystem;
using Names = std::set<std::string>;

Names namesIn(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

const char* const kJson = R"({"format": "symlib library", "version": 1, "elements": [
    {"stringID": "A", "eHight": 4, "eInfo": ["&", "", "", ""], "kNum": 2,
     "pins": [{"IsInput": 1, "kHight": 1}, {"IsInput": 0, "kHight": 2}], "extInfo": ""}]})";

// One kind of output: the arguments that write it to `target` and, for a render into a
// folder, the name of the file it makes there.
struct OutputKind {
    const char* name;
    std::vector<std::string> args; // "LIB", "JSON" and "OUT" stand for the paths
    const char* fileInFolder;      // "" when OUT is the file itself
};

const OutputKind kOutputs[] = {
    {"import", {"import", "JSON", "-o", "OUT"}, ""},
    {"export_json", {"export", "LIB", "--to", "json", "-o", "OUT"}, ""},
    {"export_kicad", {"export", "LIB", "--to", "kicad", "-o", "OUT"}, ""},
    {"export_lepton", {"export", "LIB", "--to", "lepton", "-o", "OUT"}, "1_A.sym"},
    {"render_png", {"render", "LIB", "-o", "OUT"}, "1_A.png"},
    {"render_svg", {"render", "LIB", "-o", "OUT", "--format", "svg"}, "1_A.svg"},
    {"sheet_png", {"render", "LIB", "--sheet", "-o", "OUT"}, ""},
    {"sheet_svg", {"render", "LIB", "--sheet", "-o", "OUT", "--format", "svg"}, ""},
};

void PrintTo(const OutputKind& k, std::ostream* os) {
    *os << k.name;
}

class Outputs : public TempDirTest, public ::testing::WithParamInterface<OutputKind> {
  protected:
    // Runs the kind's command with its output at `out`.
    Outcome write(const std::string& out) {
        std::vector<std::string> args;
        for (const std::string& a : GetParam().args)
            args.push_back(a == "LIB"    ? path("lib.sym")
                           : a == "JSON" ? path("lib.json")
                           : a == "OUT"  ? out
                                         : a);
        return runSymlib(args);
    }
    void SetUp() override {
        TempDirTest::SetUp();
        writeBytes(path("lib.sym"), fileOf({element("A", 4, {in(1), out(2)}, "", "&")}));
        writeText(path("lib.json"), kJson);
        fs::create_directory(dir / "out");
        fs::create_directory(dir / "real");
    }
    // Where the kind's file lands when its output is `out`.
    std::string landing(const std::string& out) const {
        return *GetParam().fileInFolder ? out + "/" + GetParam().fileInFolder : out;
    }
};

// The old file, private to its owner, and a link to it: the link stays, the file it names
// gets the new contents and keeps its mode, and nothing else appears anywhere.
TEST_P(Outputs, GoThroughALinkAndKeepAPrivateFilesMode) {
    const std::string out = path("out/target");
    if (*GetParam().fileInFolder)
        fs::create_directory(out);
    const std::string link = landing(out);
    writeText(path("real/old"), "old contents");
    fs::permissions(path("real/old"), fs::perms(0600));
    fs::create_symlink(fs::relative(dir / "real" / "old", fs::path(link).parent_path()), link);
    const Names before = namesIn(fs::path(link).parent_path());

    const Outcome run = write(out);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    const std::string now = readText(path("real/old"));
    EXPECT_NE(now, "old contents");
    EXPECT_FALSE(now.empty());
    EXPECT_EQ(modeOf(path("real/old")), 0600u);
    EXPECT_EQ(namesIn(fs::path(link).parent_path()), before);
    EXPECT_EQ(namesIn(dir / "real"), Names{"old"});

    // The same output written straight over the private file.
    fs::remove(link);
    writeText(link, "old contents");
    fs::permissions(link, fs::perms(0600));
    ASSERT_EQ(write(out).status, 0);
    EXPECT_EQ(readText(link), now);
    EXPECT_EQ(modeOf(link), 0600u);
    EXPECT_EQ(namesIn(fs::path(link).parent_path()), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Outputs, ::testing::ValuesIn(kOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

LibraryData manyElements(int count) {
    LibraryData library;
    for (int i = 0; i < count; ++i)
        library.push_back(element("E" + std::to_string(i), std::int16_t(2 + i % 7),
                                  {in(1), in(std::int16_t(1 + i % 3)), out(1)}, "", "&"));
    return library;
}

// A full disk ends the render at its first file that does not fit: one message, status 2,
// and the folder as it was.
TEST_F(TempDirTest, RenderStopsAtTheFirstFileThatCannotBeWritten) {
    testing_support::Tmpfs tiny(dir / "tiny", "size=256k");
    if (!tiny.mounted())
        GTEST_SKIP() << tiny.failure();
    writeBytes(path("lib.sym"), fileOf(manyElements(2000)));
    writeText(path("tiny/notes.txt"), "kept");
    const Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("tiny")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    EXPECT_EQ(namesIn(dir / "tiny"), Names{"notes.txt"});
}

// Exports meet a full disk the same way: one message, status 2, and the folder as it was,
// whether the output is one file, numbered parts or a file per element.
TEST_F(TempDirTest, ExportsStopAtAFullDisk) {
    testing_support::Tmpfs tiny(dir / "tiny", "size=256k");
    if (!tiny.mounted())
        GTEST_SKIP() << tiny.failure();
    writeBytes(path("lib.sym"), fileOf(manyElements(2000)));
    writeText(path("tiny/notes.txt"), "kept");
    const std::vector<std::vector<std::string>> exports = {
        {"--to", "json", "-o", path("tiny/lib.json")},
        {"--to", "kicad", "-o", path("tiny/lib.kicad_sym")},
        {"--to", "kicad", "-o", path("tiny/lib.kicad_sym"), "--split", "100"},
        {"--to", "lepton", "-o", path("tiny")},
    };
    for (std::vector<std::string> args : exports) {
        SCOPED_TRACE(args[1] + (args.size() > 4 ? " split" : ""));
        args.insert(args.begin(), {"export", path("lib.sym")});
        const Outcome run = runSymlib(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(namesIn(dir / "tiny"), Names{"notes.txt"});
    }
}

// An export streams its output to the file as it is made: a library of a million pins,
// whose KiCad form is 180 MB and JSON form 40 MB, is exported in the memory it takes to
// list it (77 MB, the library itself), give or take the writer's pieces.
TEST_F(TempDirTest, ExportsHoldNoMoreThanTheLibrary) {
    if (testing_support::kSanitized)
        GTEST_SKIP() << "memory under the sanitizers is theirs";
    constexpr int kElements = 32, kPins = 32767;
    std::vector<PinData> pins;
    for (int i = 0; i < kPins; ++i)
        pins.push_back(i % 2 ? out(std::int16_t(i / 2)) : in(std::int16_t(i / 2)));
    writeBytes(path("lib.sym"), fileOf(LibraryData(kElements, element("BIG", 16384, pins))));
    const MeasuredRun list = runSymlibMeasured({"list", path("lib.sym")}, dir);
    ASSERT_EQ(list.status, 0);
    for (const char* format : {"kicad", "json"}) {
        SCOPED_TRACE(format);
        const std::string output = path(std::string("lib.") + format);
        const MeasuredRun run =
            runSymlibMeasured({"export", path("lib.sym"), "--to", format, "-o", output}, dir);
        ASSERT_EQ(run.status, 0);
        const auto outputKb = long(std::filesystem::file_size(output) / 1024);
        EXPECT_GT(outputKb, 40 * 1024);
        EXPECT_LT(run.peakKb, list.peakKb + 16 * 1024)
            << "export " << run.peakKb << " KB, list " << list.peakKb << " KB, output " << outputKb
            << " KB";
        std::filesystem::remove(output);
    }
}

// Starts the real symlib with `args` as the first process of a PID namespace of its own,
// its standard error kept in `errFile`; returns the process id of unshare.
pid_t startInPidNamespace(const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<std::string> argv = {"unshare", "--pid", "--fork", SYMLIB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (null < 0 || err < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::execvp("unshare", raw.data());
        ::_exit(127);
    }
    return child;
}

// Two exports to one file at once, each the first process of its own PID namespace (where
// both have process id 1): neither meets the other's temporary file, both succeed, and the
// file is one whole export.
TEST_F(TempDirTest, WritersInOtherPidNamespacesNeverMeet) {
    if (std::system("unshare --pid --fork true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this user may not make PID namespaces here (unshare refused)";
    writeBytes(path("lib.sym"), fileOf(manyElements(32768)));
    fs::create_directory(dir / "ns");
    const std::vector<std::string> args = {"export", path("lib.sym"),  "--to", "json",
                                           "-o",     path("ns/x.json")};
    ASSERT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("x.json")}).status,
              0);
    const Bytes whole = readBytes(dir / "x.json");
    for (int pair = 0; pair < 10; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        const pid_t one = startInPidNamespace(args, path("one.txt"));
        const pid_t two = startInPidNamespace(args, path("two.txt"));
        int a = 0, b = 0;
        ::waitpid(one, &a, 0);
        ::waitpid(two, &b, 0);
        EXPECT_TRUE(WIFEXITED(a) && WEXITSTATUS(a) == 0) << readText(path("one.txt"));
        EXPECT_TRUE(WIFEXITED(b) && WEXITSTATUS(b) == 0) << readText(path("two.txt"));
        EXPECT_EQ(readBytes(dir / "ns" / "x.json"), whole);
        EXPECT_EQ(namesIn(dir / "ns"), Names{"x.json"});
    }
}

// Starts symlib with `args`, its output thrown away; returns its process id.
pid_t startSymlib(const std::vector<std::string>& args) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(SYMLIB_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SYMLIB_BINARY, argv.data());
        ::_exit(127);
    }
    return child;
}

// The contents of every visible file of a folder, by name.
std::map<std::string, Bytes> contentsOf(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const std::string& name : namesIn(folder))
        if (name[0] != '.')
            files[name] = readBytes(folder / name);
    return files;
}

const LibraryData kThree = {element("A", 4, {in(1)}), element("B", 5, {out(2)}),
                            element("C", 6, {in(3)})};
const Bytes kOldPicture = {'o', 'l', 'd'};

// The pictures a render of kThree makes, in order.
std::vector<std::string> threePictures() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kThree.size(); ++i)
        names.push_back(symlib::pictureFileName(i, kThree.size(), kThree[i].stringID, "png"));
    return names;
}

// Names that can give no output say so as what they are: a link to nothing where the
// pictures' folder should be, a file name longer than any file can have.
TEST_F(TempDirTest, OutputNamesThatCannotBeMadeSaySoBeforeWriting) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    fs::create_symlink(dir / "nowhere" / "pictures", dir / "link");
    Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("link")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "symlib: " + path("link") +
                           ": cannot create the directory: it is a "
                           "symbolic link to '" +
                           path("nowhere/pictures") + "', which does not exist\n");
    const std::string longName = path(std::string(256, 'n'));
    const std::vector<std::vector<std::string>> commands = {
        {"render", path("lib.sym"), "--sheet", "-o", longName},
        {"export", path("lib.sym"), "--to", "json", "-o", longName},
        {"list", path("lib.sym"), "-o", longName},
    };
    for (const auto& args : commands) {
        run = runSymlib(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.err, "symlib: " + longName + ": cannot create: File name too long\n");
    }
    EXPECT_EQ(namesIn(dir), (Names{"lib.sym", "link"}));
}

// Every target is looked at before the first is replaced: a folder where the third picture
// goes leaves the first two as they were.
TEST_F(TempDirTest, ARenderLooksAtEveryTargetBeforeReplacingAny) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    const std::vector<std::string> pictures = threePictures();
    fs::create_directories(dir / "out" / pictures[2]);
    writeBytes(dir / "out" / pictures[0], kOldPicture);
    writeBytes(dir / "out" / pictures[1], kOldPicture);
    const Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("out")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "symlib: " + path("out/" + pictures[2]) +
                           ": cannot create: Is a directory; no file was replaced\n");
    EXPECT_EQ(namesIn(dir / "out"), Names(pictures.begin(), pictures.end()));
    EXPECT_EQ(readBytes(dir / "out" / pictures[0]), kOldPicture);
    EXPECT_EQ(readBytes(dir / "out" / pictures[1]), kOldPicture);
}

// A picture's name that is a link out of the folder: its target joins the batch, so that a
// later target that cannot be replaced leaves it as it was, with nothing beside it; once all
// can be, it gets the new picture through the link.
TEST_F(TempDirTest, ALinkOutOfTheFolderIsReplacedWithTheBatchOrNotAtAll) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    for (const char* extension : {"png", "sym"}) {
        SCOPED_TRACE(extension);
        std::vector<std::string> args = {"render", path("lib.sym"), "-o", path("out")};
        if (std::string(extension) == "sym")
            args = {"export", path("lib.sym"), "--to", "lepton", "-o", path("out")};
        std::vector<std::string> targets;
        for (std::size_t i = 0; i < kThree.size(); ++i)
            targets.push_back(
                symlib::pictureFileName(i, kThree.size(), kThree[i].stringID, extension));
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out" / targets[2]);
        writeBytes(dir / "outside", kOldPicture);
        fs::create_symlink("../outside", dir / "out" / targets[0]);
        Outcome run = runSymlib(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("symlib: " + path("out/" + targets[2]) +
                                    ": cannot create: Is a directory",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(readBytes(dir / "outside"), kOldPicture);
        EXPECT_EQ(namesIn(dir), (Names{"lib.sym", "out", "outside"}));
        EXPECT_EQ(namesIn(dir / "out"), (Names{targets[0], targets[2]}));

        fs::remove(dir / "out" / targets[2]);
        run = runSymlib(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(dir / "out" / targets[0]));
        EXPECT_NE(readBytes(dir / "outside"), kOldPicture);
        EXPECT_EQ(readBytes(dir / "outside").empty(), false);
        EXPECT_EQ(namesIn(dir), (Names{"lib.sym", "out", "outside"}));
        EXPECT_EQ(namesIn(dir / "out"), Names(targets.begin(), targets.end()));
    }
}

// Another user's links to folders in a sticky folder that everyone may write (as /tmp): no
// command follows one, wherever on the output's path it stands, nor makes folders through it;
// the folder it leads to is left as it was.
TEST_F(TempDirTest, NoOutputGoesThroughAnotherUsersLinkInASharedFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to be made";
    constexpr uid_t kNobody = 65534;
    writeBytes(path("lib.sym"), fileOf(kThree));
    writeText(path("lib.json"), kJson);
    fs::create_directory(dir / "victim");
    fs::create_directory(dir / "sticky");
    fs::permissions(dir / "sticky", fs::perms::all | fs::perms::sticky_bit);
    for (const char* name : {"pics", "lep", "d"}) {
        fs::create_symlink(dir / "victim", dir / "sticky" / name);
        ASSERT_EQ(::lchown((dir / "sticky" / name).c_str(), kNobody, kNobody), 0);
    }
    const std::vector<std::vector<std::string>> commands = {
        {"render", path("lib.sym"), "-o", path("sticky/pics")},
        {"export", path("lib.sym"), "--to", "lepton", "-o", path("sticky/lep")},
        {"export", path("lib.sym"), "--to", "json", "-o", path("sticky/d/x.json")},
        {"render", path("lib.sym"), "--sheet", "-o", path("sticky/d/sheet.png")},
        {"import", path("lib.json"), "-o", path("sticky/d/x.sym")},
        {"list", path("lib.sym"), "-o", path("sticky/d/list.txt")},
        {"render", path("lib.sym"), "-o", path("sticky/d/made/pics")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " -o " + args.back());
        const Outcome run = runSymlib(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
        EXPECT_EQ(namesIn(dir / "victim"), Names{});
    }
    // The links of the folder's owner (and this user's) are followed.
    for (const char* name : {"pics", "d"})
        ASSERT_EQ(::lchown((dir / "sticky" / name).c_str(), 0, 0), 0);
    EXPECT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("sticky/d/x.json")})
                  .status,
              0);
    EXPECT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("sticky/pics")}).status, 0);
    const std::vector<std::string> pictures = threePictures();
    Names made(pictures.begin(), pictures.end());
    made.insert("x.json");
    EXPECT_EQ(namesIn(dir / "victim"), made);
}

// Run as "nobody" in a shared folder (sticky, writable by all): the third picture is
// another user's, which the folder lets nobody replace but its owner; the two already
// replaced are put back.
int renderAsNobody(const std::string& folder) {
    const Outcome run = runSymlib({"render", folder + "/lib.sym", "-o", folder + "/out"});
    const std::vector<std::string> pictures = threePictures();
    const bool said = run.err == "symlib: " + folder + "/out/" + pictures[2] +
                                     ": cannot write: Operation not permitted; no file was "
                                     "replaced\n";
    return run.status == 2 && said ? 0 : 1;
}

TEST_F(TempDirTest, ARenderWhoseThirdPictureCannotBeReplacedPutsBackTheFirstTwo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs another user's file: run as root";
    constexpr uid_t kNobody = 65534;
    writeBytes(path("lib.sym"), fileOf(kThree));
    fs::permissions(dir, fs::perms::all);
    fs::create_directory(dir / "out");
    fs::permissions(dir / "out", fs::perms::all | fs::perms::sticky_bit);
    const std::vector<std::string> pictures = threePictures();
    for (const std::string& name : pictures)
        writeBytes(dir / "out" / name, kOldPicture);
    ASSERT_EQ(::chown((dir / "out" / pictures[0]).c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((dir / "out" / pictures[1]).c_str(), kNobody, kNobody), 0);
    fs::permissions(dir / "out" / pictures[2], fs::perms::all & ~fs::perms::owner_exec &
                                                   ~fs::perms::group_exec &
                                                   ~fs::perms::others_exec);
    EXPECT_EQ(testing_support::runUnprivileged(renderAsNobody, dir.string()), 0);
    EXPECT_EQ(namesIn(dir / "out"), Names(pictures.begin(), pictures.end()));
    for (const std::string& name : pictures)
        EXPECT_EQ(readBytes(dir / "out" / name), kOldPicture) << name;
}

// While a render writes into a folder, another is refused at once and writes nothing.
TEST_F(TempDirTest, ASecondRenderIntoTheSameFolderIsRefused) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    fs::create_directory(dir / "out");
    {
        // This process stands for the render under way, holding the folder.
        const int folder = ::open(path("out").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        const Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("out")});
        ::close(folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "symlib: " + path("out") +
                               ": another program is writing files into this folder; try "
                               "again when it is done\n");
        EXPECT_TRUE(namesIn(dir / "out").empty());
    }
    // Two real renders of different libraries at once: each finishes or is refused, and the
    // folder holds the pictures of one library, never a mix.
    writeBytes(path("a.sym"), fileOf(manyElements(1500)));
    ASSERT_EQ(runSymlib({"render", path("a.sym"), "-o", path("a")}).status, 0);
    ASSERT_EQ(runSymlib({"render", path("a.sym"), "-o", path("b"), "--scale", "5"}).status, 0);
    const auto first = contentsOf(dir / "a"), second = contentsOf(dir / "b");
    for (int round = 0; round < 3; ++round) {
        const pid_t one = startSymlib({"render", path("a.sym"), "-o", path("out")});
        const pid_t two = startSymlib({"render", path("a.sym"), "-o", path("out"), "--scale", "5"});
        const auto a = testing_support::waitChild(one), b = testing_support::waitChild(two);
        ASSERT_TRUE(a && b) << "a render did not end in time; round " << round;
        EXPECT_TRUE(WIFEXITED(*a) && WIFEXITED(*b));
        EXPECT_TRUE(WEXITSTATUS(*a) == 0 || WEXITSTATUS(*b) == 0) << "round " << round;
        const auto now = contentsOf(dir / "out");
        EXPECT_TRUE(now == first || now == second) << "round " << round;
    }
}

// Runs the real symlib with `args` under strace, which kills it by SIGKILL where `injection`
// says ("renameat2:when=2": on entering its second renameat2). "" when it ran so, else why
// it could not be traced.
std::string runKilledBy(const std::string& injection, const std::vector<std::string>& args,
                        const fs::path& scratch) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        return "strace cannot trace here (missing, or ptrace not allowed)";
    const std::string syscall = injection.substr(0, injection.find(':'));
    std::string command = "strace -f -qq -o /dev/null -e trace=" + syscall +
                          " -e inject=" + syscall + ":signal=SIGKILL" +
                          injection.substr(injection.find(':')) + " " + shellQuoted(SYMLIB_BINARY);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " >" + shellQuoted((scratch / "killed.txt").string()) + " 2>&1 </dev/null";
    const int raw = std::system(command.c_str());
    fs::remove(scratch / "killed.txt");
    // strace ends as its tracee did.
    const bool killed = WIFSIGNALED(raw) || (WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL);
    return killed ? "" : "not killed by the injection: status " + std::to_string(raw);
}

// The hidden entries of a folder: the temporaries and staging folders writers left there.
Names hiddenIn(const fs::path& folder) {
    Names hidden;
    for (const std::string& name : namesIn(folder))
        if (name[0] == '.')
            hidden.insert(name);
    return hidden;
}

// A render or an export of a file per element, killed at each of its renames and just after
// the last: the folder is left mixed, with the batch's staging folder; the next symlib that
// reads or writes a file there puts every old file back (or, after the last rename, keeps
// every new one) before it does anything else, and leaves nothing hidden.
TEST_F(TempDirTest, ABatchKilledInItsCommitIsPutRightByTheNextCommand) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    struct Batch {
        const char* name;
        std::vector<std::string> args;
        const char* extension;
    };
    const Batch batches[] = {
        {"render", {"render", path("out/lib.sym"), "-o", path("out")}, "png"},
        {"lepton", {"export", path("out/lib.sym"), "--to", "lepton", "-o", path("out")}, "sym"},
    };
    // Those that come next: a reader of a file in the folder, and a writer of one.
    const std::vector<std::vector<std::string>> nextCommands = {
        {"list", path("out/lib.sym")},
        {"export", path("out/lib.sym"), "--to", "json", "-o", path("out/lib.json")},
    };
    for (const Batch& batch : batches) {
        std::vector<std::string> targets;
        for (std::size_t i = 0; i < kThree.size(); ++i)
            targets.push_back(
                symlib::pictureFileName(i, kThree.size(), kThree[i].stringID, batch.extension));
        // What the batch writes, from a run into a folder of its own.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        fs::copy_file(dir / "lib.sym", dir / "out" / "lib.sym");
        ASSERT_EQ(runSymlib(batch.args).status, 0) << batch.name;
        std::map<std::string, Bytes> made;
        for (const std::string& t : targets)
            made[t] = readBytes(dir / "out" / t);

        // Killed on entering rename 1, 2 and 3, at the folder's sync after the last, and at
        // the sync of the staged files and the journal before the first.
        const std::vector<std::string> kills = {"renameat2:when=1", "renameat2:when=2",
                                                "renameat2:when=3", "fsync:when=1",
                                                "syncfs:when=1"};
        for (std::size_t k = 0; k < kills.size(); ++k) {
            for (std::size_t next = 0; next < nextCommands.size(); ++next) {
                SCOPED_TRACE(std::string(batch.name) + " killed at " + kills[k] + ", then " +
                             nextCommands[next][0]);
                for (const std::string& t : targets)
                    writeBytes(dir / "out" / t, kOldPicture);
                fs::remove(dir / "out" / "lib.json");
                const std::string why = runKilledBy(kills[k], batch.args, dir);
                if (!why.empty())
                    GTEST_SKIP() << why;
                ASSERT_EQ(hiddenIn(dir / "out").size(), 1u);
                // Before its second rename the first picture is new, the others old.
                if (k == 1) {
                    ASSERT_EQ(readBytes(dir / "out" / targets[0]), made[targets[0]]);
                    ASSERT_EQ(readBytes(dir / "out" / targets[1]), kOldPicture);
                }
                ASSERT_EQ(runSymlib(nextCommands[next]).status, 0);
                EXPECT_EQ(hiddenIn(dir / "out"), Names{});
                const bool forward = kills[k].starts_with("fsync");
                for (const std::string& t : targets)
                    EXPECT_EQ(readBytes(dir / "out" / t), forward ? made[t] : kOldPicture) << t;
            }
        }
    }
}

// The system calls that make files durable and put them in place, as strace shows them for
// the real symlib run with `args` (each descriptor with its path); empty with *why set when
// it cannot be traced here.
std::vector<std::string> syncsAndRenames(const std::vector<std::string>& args,
                                         const fs::path& scratch, std::string* why) {
    if (std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0) {
        *why = "strace cannot trace here (missing, or ptrace not allowed)";
        return {};
    }
    const fs::path trace = scratch / "trace.txt";
    // The leak checker of a sanitized build refuses to run under a tracer.
    std::string command =
        std::string(testing_support::kSanitized ? "ASAN_OPTIONS=detect_leaks=0 " : "") +
        "strace -f -qq -y -o " + shellQuoted(trace.string()) +
        " -e trace=fsync,fdatasync,syncfs,rename,renameat,renameat2 " + shellQuoted(SYMLIB_BINARY);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    command += " >/dev/null 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) {
        *why = "the traced run failed";
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream text(readText(trace));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    fs::remove(trace);
    return lines;
}

// What is wrong with the order of a trace's syncs and renames, "" when nothing: every file
// that takes a name must have been synced before (on its own, or with its whole file system),
// and every folder a name is made in synced after.
std::string durabilityFault(const std::vector<std::string>& lines) {
    static const std::regex call(R"re(^\d+ +(\w+)\((.*)\) += (-?\d+))re");
    static const std::regex synced(R"re(^\d+<([^>]*)>)re");
    static const std::regex renamed(R"re(^\d+<([^>]*)>, "([^"]*)", \d+<([^>]*)>, "([^"]*)")re");
    std::set<std::string> syncedFiles;
    bool syncedAll = false;
    std::map<std::string, std::string> unsyncedFolders; // folder: the name placed in it
    std::size_t renames = 0;
    for (const std::string& line : lines) {
        std::smatch m, args;
        if (!std::regex_search(line, m, call) || m[3] != "0")
            continue;
        const std::string name = m[1], arguments = m[2];
        if ((name == "fsync" || name == "fdatasync") &&
            std::regex_search(arguments, args, synced)) {
            syncedFiles.insert(args[1]);
            unsyncedFolders.erase(args[1]);
        } else if (name == "syncfs") {
            syncedAll = true;
        } else if (name.starts_with("rename") && std::regex_search(arguments, args, renamed)) {
            ++renames;
            const std::string from = std::string(args[1]) + "/" + std::string(args[2]);
            if (!syncedAll && !syncedFiles.contains(from))
                return "renamed before it was synced: " + line;
            unsyncedFolders[args[3]] = args[4];
        }
    }
    if (renames == 0)
        return "no rename in the trace";
    for (const auto& [folder, placed] : unsyncedFolders)
        return "folder not synced after " + placed + " was renamed into it: " + folder;
    return "";
}

// Saves, imports, exports and batches sync what they write before they rename it, and the
// folder after: traced through the real program, file by file.
TEST_F(TempDirTest, EveryWriteIsSyncedBeforeItsRenameAndItsFolderAfter) {
    writeBytes(path("lib.sym"), fileOf(kThree));
    writeText(path("lib.json"), kJson);
    fs::create_directory(dir / "old");
    for (const std::string& picture : threePictures())
        writeBytes(dir / "old" / picture, kOldPicture);
    const std::vector<std::vector<std::string>> commands = {
        {"import", path("lib.json"), "-o", path("imported.sym")},
        {"import", path("lib.json"), "-o", path("imported.sym")}, // over the file just made
        {"export", path("lib.sym"), "--to", "json", "-o", path("lib.out.json")},
        {"export", path("lib.sym"), "--to", "kicad", "-o", path("lib.kicad_sym")},
        {"list", path("lib.sym"), "-o", path("list.txt")},
        {"render", path("lib.sym"), "--sheet", "-o", path("sheet.png")},
        {"render", path("lib.sym"), "-o", path("new")},
        {"render", path("lib.sym"), "-o", path("old")}, // replacing pictures
        {"export", path("lib.sym"), "--to", "lepton", "-o", path("lep")},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " -o " + args.back());
        std::string why;
        const std::vector<std::string> trace = syncsAndRenames(args, dir, &why);
        if (why.starts_with("strace"))
            GTEST_SKIP() << why;
        ASSERT_EQ(why, "");
        EXPECT_EQ(durabilityFault(trace), "");
    }
    // The checker itself: each fault of order it is there to find.
    const std::string file = "7 fsync(5</d/.x.tmp>) = 0";
    const std::string rename = R"re(7 renameat(4</d>, ".x.tmp", 4</d>, "x") = 0)re";
    const std::string folder = "7 fsync(4</d>) = 0";
    EXPECT_EQ(durabilityFault({file, rename, folder}), "");
    EXPECT_NE(durabilityFault({rename, file, folder}), "");
    EXPECT_NE(durabilityFault({file, rename}), "");
    EXPECT_NE(durabilityFault({folder, file, rename}), "");
    EXPECT_EQ(durabilityFault({"7 syncfs(4</d/s>) = 0", rename, folder}), "");
}

// Renders and imports killed at random moments: after each, every output is either its
// whole old or its whole new contents; after one run that finishes, the folder holds
// exactly the outputs.
TEST_F(TempDirTest, KilledRendersAndImportsLeaveWholeFilesAndNoLitter) {
    constexpr int kElements = 2000, kRuns = 10;
    writeBytes(path("lib.sym"), fileOf(manyElements(kElements)));
    writeText(path("lib.json"), kJson);
    fs::create_directory(dir / "out");
    // What a render at either scale makes, and the library import makes.
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("old"), "--scale", "5"}).status, 0);
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("new")}).status, 0);
    const auto oldFiles = contentsOf(dir / "old"), newFiles = contentsOf(dir / "new");
    ASSERT_EQ(oldFiles.size(), std::size_t(kElements));
    ASSERT_EQ(runSymlib({"import", path("lib.json"), "-o", path("imported.sym")}).status, 0);
    const Bytes oldLibrary = readBytes(path("lib.sym")),
                newLibrary = readBytes(path("imported.sym"));
    fs::copy(dir / "old", dir / "out", fs::copy_options::recursive);
    fs::copy_file(dir / "lib.sym", dir / "out" / "lib.sym");

    std::mt19937 random(866);
    std::uniform_int_distribution<int> delayMs(1, 400);
    for (int run = 0; run < kRuns; ++run) {
        const bool render = run % 2 == 0;
        const pid_t child =
            render ? startSymlib({"render", path("lib.sym"), "-o", path("out")})
                   : startSymlib({"import", path("lib.json"), "-o", path("out/lib.sym")});
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random) / (render ? 1 : 8)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        for (const auto& [name, bytes] : contentsOf(dir / "out")) {
            if (name == "lib.sym") {
                ASSERT_TRUE(bytes == oldLibrary || bytes == newLibrary) << "run " << run;
            } else {
                ASSERT_TRUE(oldFiles.contains(name)) << name;
                ASSERT_TRUE(bytes == oldFiles.at(name) || bytes == newFiles.at(name))
                    << name << " after run " << run;
            }
        }
        // At most the one hidden folder or file of the run just killed.
        EXPECT_LE(hiddenIn(dir / "out").size(), 1u) << "run " << run;
        // Once a command has read the library there, the pictures are all of one render.
        ASSERT_EQ(runSymlib({"list", path("out/lib.sym")}).status, 0);
        const auto pictures = contentsOf(dir / "out");
        std::size_t old = 0, made = 0;
        for (const auto& [name, bytes] : pictures) {
            old += oldFiles.contains(name) && bytes == oldFiles.at(name);
            made += newFiles.contains(name) && bytes == newFiles.at(name);
        }
        EXPECT_TRUE(old == oldFiles.size() || made == newFiles.size())
            << old << " old and " << made << " new pictures after run " << run;
    }
    ASSERT_EQ(runSymlib({"render", path("lib.sym"), "-o", path("out")}).status, 0);
    Names expected{"lib.sym"};
    for (const auto& [name, bytes] : newFiles)
        expected.insert(name);
    EXPECT_EQ(namesIn(dir / "out"), expected);
    for (const auto& [name, bytes] : newFiles)
        ASSERT_EQ(readBytes(dir / "out" / name), bytes) << name;
}

} // namespace
