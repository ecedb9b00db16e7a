#include "platform/files/safe_file.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/child_wait.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using testing_support::modeOf;
using testing_support::namesIn;
using testing_support::readBytes;
using testing_support::Tmpfs;
using testing_support::writeBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::set<std::string>;

namespace {

const Bytes kOld = {'o', 'l', 'd', 0, 10, 13, 26};
const Bytes kNew = {'n', 'e', 'w', ' ', 'l', 'i', 'b', 'r', 'a', 'r', 'y', 0, 0xFF};

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 7 + 3);
    return bytes;
}

class SafeFile : public testing_support::ScratchDirTest {};

// --- writing ------------------------------------------------------------------------------

TEST_F(SafeFile, ANewFileGetsTheBytesAndTheUsualPermissions) {
    mode_t mask = ::umask(022);
    FileResult result = writeFileAtomically("lib.sym", kNew);
    ::umask(mask);
    EXPECT_EQ(result.error, FileError::None) << result.reason;
    EXPECT_EQ(readBytes("lib.sym"), kNew);
    EXPECT_EQ(modeOf("lib.sym"), 0644u);
    EXPECT_EQ(namesIn(dir), Names{"lib.sym"});
}

TEST_F(SafeFile, ASaveOverAnExistingFileReplacesItAndKeepsItsMode) {
    for (unsigned mode : {0640u, 0604u, 0600u, 0664u}) {
        writeBytes("lib.sym", kOld);
        fs::permissions("lib.sym", fs::perms(mode));
        FileResult result = writeFileAtomically("lib.sym", kNew);
        EXPECT_EQ(result.error, FileError::None) << result.reason;
        EXPECT_EQ(readBytes("lib.sym"), kNew);
        EXPECT_EQ(modeOf("lib.sym"), mode) << std::oct << mode;
        EXPECT_EQ(namesIn(dir), Names{"lib.sym"}) << "a temporary file stayed behind";
    }
}

TEST_F(SafeFile, WritesWithoutTheFinalSyncAsWell) {
    writeBytes("lib.sym", kOld);
    EXPECT_EQ(writeFileAtomically("lib.sym", kNew, false).error, FileError::None);
    EXPECT_EQ(readBytes("lib.sym"), kNew);
}

TEST_F(SafeFile, ARelativePathInASubdirectoryIsTakenFromTheCurrentDirectory) {
    fs::create_directory("sub");
    EXPECT_EQ(writeFileAtomically("sub/lib.sym", kNew).error, FileError::None);
    EXPECT_EQ(readBytes(dir / "sub" / "lib.sym"), kNew);
    EXPECT_EQ(namesIn(dir / "sub"), Names{"lib.sym"});
}

TEST_F(SafeFile, ASaveThroughSymbolicLinksWritesTheFinalTargetAndKeepsTheLinks) {
    fs::create_directory("real");
    writeBytes("real/lib.sym", kOld);
    fs::permissions("real/lib.sym", fs::perms(0640));
    fs::create_directory("links");
    fs::create_symlink("../real/lib.sym", "links/inner"); // relative to its own directory
    fs::create_symlink("links/inner", "outer");           // a chain of two

    FileResult result = writeFileAtomically("outer", kNew);
    EXPECT_EQ(result.error, FileError::None) << result.reason;
    EXPECT_EQ(readBytes("real/lib.sym"), kNew);
    EXPECT_EQ(modeOf("real/lib.sym"), 0640u);
    EXPECT_TRUE(fs::is_symlink("outer"));
    EXPECT_TRUE(fs::is_symlink("links/inner"));
    EXPECT_EQ(fs::read_symlink("outer"), "links/inner");
    EXPECT_EQ(namesIn("real"), Names{"lib.sym"});
    EXPECT_EQ(namesIn("links"), Names{"inner"});
}

TEST_F(SafeFile, ADanglingLinkCreatesItsTarget) {
    fs::create_symlink("made.sym", "link");
    EXPECT_EQ(writeFileAtomically("link", kNew).error, FileError::None);
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(readBytes("made.sym"), kNew);
}

// In a sticky folder everyone may write, a link is followed only when it is the writer's or
// the folder's owner's, as the system follows links when it opens a name: another user's link
// planted there is refused, and what it points to is left alone.
TEST_F(SafeFile, ALinkPlantedInASharedFolderIsNotFollowed) {
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
    writeBytes("victim", kOld);
    fs::create_symlink(dir / "victim", "shared/mine");
    ASSERT_EQ(writeFileAtomically("shared/mine", kNew).error, FileError::None);
    EXPECT_EQ(readBytes("victim"), kNew);
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user needs root to be made";
    writeBytes("victim", kOld);
    fs::create_symlink(dir / "victim", "shared/planted");
    ASSERT_EQ(::lchown("shared/planted", 65534, 65534), 0);
    const FileResult result = writeFileAtomically("shared/planted", kNew);
    EXPECT_EQ(result.error, FileError::Create);
    EXPECT_EQ(result.reason, std::strerror(EACCES));
    EXPECT_EQ(readBytes("victim"), kOld);
    EXPECT_EQ(namesIn(dir / "shared"), (Names{"mine", "planted"}));
    // The same link in a folder of its own is followed: only shared folders are guarded.
    fs::permissions("shared", fs::perms::sticky_bit, fs::perm_options::remove);
    EXPECT_EQ(writeFileAtomically("shared/planted", kNew).error, FileError::None);
    EXPECT_EQ(readBytes("victim"), kNew);
}

TEST_F(SafeFile, ALinkLoopIsACreateError) {
    fs::create_symlink("b", "a");
    fs::create_symlink("a", "b");
    EXPECT_EQ(writeFileAtomically("a", kNew).error, FileError::Create);
    EXPECT_EQ(namesIn(dir), (Names{"a", "b"}));
}

struct CreateCase {
    const char* name;
    const char* path;
};

void PrintTo(const CreateCase& c, std::ostream* os) {
    *os << c.name;
}

class CreateErrors : public SafeFile, public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateErrors, LeaveNothingBehind) {
    fs::create_directory("adir");
    FileResult result = writeFileAtomically(GetParam().path, kNew);
    EXPECT_EQ(result.error, FileError::Create);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(namesIn(dir), Names{"adir"});
    EXPECT_TRUE(namesIn("adir").empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, CreateErrors,
                         testing::Values(CreateCase{"MissingDirectory", "nodir/lib.sym"},
                                         CreateCase{"TargetIsADirectory", "adir"},
                                         CreateCase{"TrailingSlash", "adir/"},
                                         CreateCase{"EmptyName", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Permissions must hold for the writer, so these run without privileges.
int saveInto(const std::string& path) {
    FileResult result = writeFileAtomically(path, kNew);
    return result.error == FileError::Create ? 0 : 1 + int(result.error);
}

TEST_F(SafeFile, AReadOnlyDirectoryGivesTheCreateErrorAndLeavesNothing) {
    fs::create_directory("ro");
    writeBytes("ro/lib.sym", kOld);
    fs::permissions("ro/lib.sym", fs::perms(0666));
    fs::permissions(dir, fs::perms(0755)); // the unprivileged child must reach it
    fs::permissions("ro", fs::perms(0555));
    EXPECT_EQ(testing_support::runUnprivileged(saveInto, (dir / "ro/lib.sym").string()), 0);
    EXPECT_EQ(testing_support::runUnprivileged(saveInto, (dir / "ro/new.sym").string()), 0);
    EXPECT_EQ(readBytes("ro/lib.sym"), kOld);
    EXPECT_EQ(namesIn("ro"), Names{"lib.sym"});
}

TEST_F(SafeFile, AFileTheUserMayNotWriteIsNotReplaced) {
    writeBytes("lib.sym", kOld);
    fs::permissions("lib.sym", fs::perms(0444));
    fs::permissions(dir, fs::perms(0777)); // the directory would allow the rename
    EXPECT_EQ(testing_support::runUnprivileged(saveInto, (dir / "lib.sym").string()), 0);
    EXPECT_EQ(readBytes("lib.sym"), kOld);
    EXPECT_EQ(namesIn(dir), Names{"lib.sym"});
}

TEST_F(SafeFile, AReadOnlyFileSystemGivesTheCreateError) {
    Tmpfs fsys(dir / "mnt", "size=64k,mode=0755");
    if (!fsys.mounted())
        GTEST_SKIP() << fsys.failure();
    writeBytes("mnt/lib.sym", kOld);
    ASSERT_TRUE(fsys.remount(true));
    EXPECT_EQ(writeFileAtomically("mnt/lib.sym", kNew).error, FileError::Create);
    EXPECT_EQ(readBytes("mnt/lib.sym"), kOld);
    EXPECT_EQ(namesIn("mnt"), Names{"lib.sym"});
}

TEST_F(SafeFile, AFullFileSystemLeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
    Tmpfs fsys(dir / "mnt", "size=16k,mode=0755");
    if (!fsys.mounted())
        GTEST_SKIP() << fsys.failure();
    const Bytes old = pattern(3000);
    writeBytes("mnt/lib.sym", old);
    FileResult result = writeFileAtomically("mnt/lib.sym", pattern(64 * 1024));
    EXPECT_EQ(result.error, FileError::Write);
    EXPECT_NE(result.reason.find("space"), std::string::npos) << result.reason;
    EXPECT_EQ(readBytes("mnt/lib.sym"), old);
    EXPECT_EQ(namesIn("mnt"), Names{"lib.sym"});
    // The space of the removed temporary file is free again: a small save goes through.
    EXPECT_EQ(writeFileAtomically("mnt/lib.sym", kNew).error, FileError::None);
    EXPECT_EQ(readBytes("mnt/lib.sym"), kNew);
}

TEST_F(SafeFile, ADeviceIsWrittenInPlaceAndItsErrorsReported) {
    ASSERT_TRUE(fs::is_character_file("/dev/full"));
    const Names before = namesIn("/dev");
    FileResult full = writeFileAtomically("/dev/full", kNew);
    EXPECT_EQ(full.error, FileError::Write);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(namesIn("/dev"), before) << "nothing may be created beside a device";

    fs::create_symlink("/dev/full", "full");
    EXPECT_EQ(writeFileAtomically("full", kNew).error, FileError::Write);
    EXPECT_TRUE(fs::is_symlink("full"));
    EXPECT_EQ(namesIn(dir), Names{"full"});

    EXPECT_EQ(writeFileAtomically("/dev/null", kNew).error, FileError::None);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(SafeFile, APipeIsWrittenInPlaceAndOneNobodyReadsIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    EXPECT_EQ(writeFileAtomically("pipe", kNew).error, FileError::Create);

    int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeFileAtomically("pipe", kNew).error, FileError::None);
    Bytes got(64);
    ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_GE(n, 0);
    got.resize(std::size_t(n));
    EXPECT_EQ(got, kNew);
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_EQ(namesIn(dir), Names{"pipe"});
}

// --- temporaries named after their writer -----------------------------------------------

// The names in `path` other than `except`, seen while a write is going on.
Names othersIn(const fs::path& path, const Names& except) {
    Names names;
    for (const std::string& name : namesIn(path))
        if (!except.contains(name))
            names.insert(name);
    return names;
}

// A source that looks at the folder while its file is being written.
ByteSource watching(Names& seen, const Names& except) {
    return [&seen, except](const ByteSink& sink) {
        seen = othersIn(".", except);
        return sink(kNew) ? std::string() : "not written";
    };
}

// The process id of a child that has already ended: no process has it (for now).
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// When pid 1 started, in clock ticks since boot: field 22 of its /proc stat line, counted
// after the command name's closing parenthesis (field 2).
unsigned long long startTimeOfInit() {
    std::ifstream in("/proc/1/stat");
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;)
        ++i;
    unsigned long long start = 0;
    fields >> start;
    return start;
}

TEST_F(SafeFile, TheTemporaryFileIsHiddenAndNamedAfterItsWriter) {
    writeBytes("lib.sym", kOld);
    Names seen;
    ASSERT_EQ(writeFileAtomically("lib.sym", watching(seen, {"lib.sym"})).error, FileError::None);
    ASSERT_EQ(seen.size(), 1u);
    const std::string temporary = *seen.begin();
    EXPECT_EQ(temporary.rfind(".lib.sym.symed-" + std::to_string(::getpid()) + "-", 0), 0u)
        << temporary;
    EXPECT_TRUE(temporary.ends_with(".tmp")) << temporary;
    EXPECT_EQ(namesIn(dir), Names{"lib.sym"});
}

// Another process that holds the writer's lock on files and folders, as a live writer holds
// it on its temporaries, until it is destroyed.
class LockHolder {
  public:
    explicit LockHolder(const std::vector<std::string>& paths) {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            bool held = true;
            for (const std::string& path : paths) {
                const int fd = ::open(path.c_str(), O_RDONLY);
                held = held && fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            }
            const char answer = held ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            (void)!::read(done[0], &ignored, 1); // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        char answer = 'n';
        held_ = testing_support::readWithin(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (done_ >= 0)
            ::close(done_);
        if (child_ > 0)
            testing_support::waitChild(child_);
    }
    bool held() const { return held_; }

  private:
    pid_t child_ = -1;
    int done_ = -1;
    bool held_ = false;
};

// "<pid>-<start>-", the tag this process names its temporaries with.
std::string ownTag() {
    Names seen;
    EXPECT_EQ(writeFileAtomically("probe", watching(seen, {"probe"})).error, FileError::None);
    EXPECT_EQ(seen.size(), 1u);
    std::string tag = seen.empty() ? "" : seen.begin()->substr(std::string(".probe.symed-").size());
    tag.resize(tag.rfind('-') + 1);
    fs::remove("probe");
    return tag;
}

// What a writer that was killed leaves is told from a live writer's by the lock the live one
// holds, not by process ids: ids are used again, belong to other users, and mean other
// processes in other PID namespaces.
TEST_F(SafeFile, AWriteRemovesWhatKilledWritersLeftAndNothingElse) {
    const std::string gone = std::to_string(endedProcess());
    const std::string own = ownTag();
    const Names stale = {".lib.sym.symed-" + gone + "-4711-0.tmp",
                         ".other.png.symed-" + gone + "-1-7.tmp",
                         ".x.symed-1-" + std::to_string(startTimeOfInit()) + "-2.tmp",
                         // This process's tag, but no writer of it holds the file.
                         ".lib.sym.symed-" + own + "998.tmp"};
    const std::string liveBatch = ".batch.symed-" + gone + "-9-0.tmp";
    const Names live = {".lib.sym.symed-" + own + "999.tmp", ".y.symed-1-1-0.tmp", liveBatch};
    const Names others = {"lib.sym",
                          ".lib.sym.tmp",
                          ".lib.sym.symed-12-x-0.tmp",
                          ".lib.sym." + gone + "-1-0.tmp", // not named by this writer
                          "lib.sym.symed-" + gone + "-1-0.tmp",
                          ".notes.symed-" + gone + "-1-0.txt"};
    for (const Names* names : {&stale, &others})
        for (const std::string& name : *names)
            writeBytes(name, kOld);
    for (const std::string& name : live)
        if (name == liveBatch)
            fs::create_directory(name);
        else
            writeBytes(name, kOld);
    // Staging folders of batches, with what they had staged: one killed, one live.
    const std::string folder = ".batch.symed-" + gone + "-5-0.tmp";
    fs::create_directory(folder);
    writeBytes(folder + "/0", kOld);
    writeBytes(folder + "/1", kOld);
    writeBytes(liveBatch + "/0", kOld);

    LockHolder writer(std::vector<std::string>(live.begin(), live.end()));
    ASSERT_TRUE(writer.held());
    ASSERT_EQ(writeFileAtomically("lib.sym", kNew).error, FileError::None);
    Names kept = others;
    kept.insert(live.begin(), live.end());
    EXPECT_EQ(namesIn(dir), kept);
    EXPECT_EQ(readBytes("lib.sym"), kNew);
    EXPECT_EQ(namesIn(dir / liveBatch), Names{"0"});
}

// What a batch killed in its commit left, planted: a staging folder whose journal says that
// "victim" is its new file, swapped with the old one it holds, and that a second file was not
// placed yet. A journal this user wrote is acted on (the old file goes back); one another
// user planted is left alone, with its folder, and never trades a file of the folder for
// one of theirs.
TEST_F(SafeFile, OnlyAJournalOfTheWritersOwnPutsAFolderRight) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's journal needs root to be made";
    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "planted by another user" : "this user's own");
        fs::remove_all(dir / "out");
        fs::create_directory("out");
        writeBytes("out/victim", kOld);
        const std::string staging =
            "out/.batch.symed-" + std::to_string(endedProcess()) + "-1-0.tmp";
        fs::create_directory(staging);
        writeBytes(staging + "/0", kNew);
        writeBytes(staging + "/1", kNew);
        struct stat victim {};
        ASSERT_EQ(::stat("out/victim", &victim), 0);
        const std::string journal = "symed batch\n2\n" + std::to_string(victim.st_ino) +
                                    " 0 o victim" + std::string(1, '\0') + "1 1 n missing" +
                                    std::string(1, '\0');
        writeBytes(staging + "/journal", Bytes(journal.begin(), journal.end()));
        if (planted) {
            ASSERT_EQ(::chown((staging + "/journal").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(writeFileAtomically("out/other", kNew).error, FileError::None);
        EXPECT_EQ(readBytes("out/victim"), planted ? kOld : kNew);
        Names left = {"victim", "other"};
        if (planted)
            left.insert(fs::path(staging).filename().string());
        EXPECT_EQ(namesIn(dir / "out"), left);
    }
}

// Run without privileges: a killed writer's temporary is removed whoever owned the process,
// one this user cannot open is left alone, and a live writer's is kept though it is another
// user's process.
int cleanUpAsAnotherUser(const std::string&) {
    if (writeFileAtomically("lib.sym", kNew).error != FileError::None)
        return 1;
    const Names expected = {"lib.sym", ".a.symed-1-1-0.tmp", ".c.symed-3-3-0.tmp"};
    return namesIn(".") == expected ? 0 : 2;
}

TEST_F(SafeFile, TheCleanUpJudgesTemporariesOfOtherUsersByTheirLock) {
    fs::permissions(dir, fs::perms::all);   // the unprivileged child works here too
    writeBytes(".a.symed-1-1-0.tmp", kOld); // live: held below
    writeBytes(".b.symed-2-2-0.tmp", kOld); // killed
    writeBytes(".c.symed-3-3-0.tmp", kOld); // cannot be opened: left alone
    fs::permissions(".c.symed-3-3-0.tmp", fs::perms::none);
    LockHolder writer({".a.symed-1-1-0.tmp"});
    ASSERT_TRUE(writer.held());
    EXPECT_EQ(testing_support::runUnprivileged(cleanUpAsAnotherUser, ""), 0);
}

// A live writer in another PID namespace, where process ids name other processes: the
// clean-up on either side leaves the other's temporary alone, and both saves succeed.
TEST_F(SafeFile, AWriterInAnotherPidNamespaceIsLeftAlone) {
    int started[2], go[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        ::close(go[1]);
        // In a new PID namespace (in a user namespace of its own without privileges); where
        // neither can be made, it says why and ends.
        if (::unshare(CLONE_NEWPID) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) {
            const std::string why = std::string("n") + std::strerror(errno);
            (void)!::write(started[1], why.data(), why.size());
            ::_exit(1);
        }
        const pid_t inside = ::fork();
        if (inside == 0) {
            // Process 1 of its namespace: it saves, waiting halfway until told to go on.
            const FileResult result = writeFileAtomically("inside.sym", [&](const ByteSink& sink) {
                (void)!::write(started[1], "s", 1);
                char ignored;
                (void)!::read(go[0], &ignored, 1);
                // Then it saves beside the outside writer's live temporary.
                return sink(kNew) &&
                               writeFileAtomically("second.sym", kNew).error == FileError::None
                           ? std::string()
                           : "not written";
            });
            ::_exit(result.error == FileError::None ? 0 : 1);
        }
        int status = 0;
        ::waitpid(inside, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    // Only the children hold the write end of `started`: when they end without a word, the
    // read below sees the end of the pipe at once.
    ::close(started[1]);
    ::close(go[0]);
    ASSERT_GT(child, 0);
    char word[256] = {};
    const long n = testing_support::readWithin(started[0], word, sizeof word - 1);
    ::close(started[0]);
    if (n != 1 || word[0] != 's') {
        ::close(go[1]);
        testing_support::waitChild(child);
        if (n > 1 && word[0] == 'n')
            GTEST_SKIP() << "no PID namespace can be made here (unshare: " << word + 1 << ")";
        FAIL() << "the writer inside did not start";
    }
    // The writer inside is halfway: saving here cleans up beside its temporary, and this
    // save's own temporary is live while the writer inside saves.
    const FileResult outside = writeFileAtomically("outside.sym", [&](const ByteSink& sink) {
        (void)!::write(go[1], "g", 1);
        const auto status = testing_support::waitChild(child);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the writer inside failed";
        return sink(kNew) ? std::string() : "not written";
    });
    ::close(go[1]);
    EXPECT_EQ(outside.error, FileError::None) << outside.reason;
    EXPECT_EQ(namesIn(dir), (Names{"inside.sym", "outside.sym", "second.sym"}));
    EXPECT_EQ(readBytes("inside.sym"), kNew);
    EXPECT_EQ(readBytes("outside.sym"), kNew);
}

// Every descriptor the writer opens is closed in a program it starts.
TEST_F(SafeFile, TheWritersDescriptorsAreClosedOnExec) {
    auto openDescriptors = [] {
        std::map<int, bool> open; // descriptor, close-on-exec
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            const int fd = std::stoi(entry.path().filename().string());
            const int flags = ::fcntl(fd, F_GETFD);
            if (flags >= 0)
                open[fd] = (flags & FD_CLOEXEC) != 0;
        }
        return open;
    };
    const auto before = openDescriptors();
    int checked = 0;
    auto look = [&](const ByteSink& sink) {
        for (const auto& [fd, cloexec] : openDescriptors())
            if (!before.contains(fd)) {
                ++checked;
                EXPECT_TRUE(cloexec) << "descriptor " << fd;
            }
        return sink(kNew) ? std::string() : "not written";
    };
    writeBytes("lib.sym", kOld);
    EXPECT_EQ(writeFileAtomically("lib.sym", look).error, FileError::None);
    FileBatch batch(".");
    EXPECT_EQ(stageFile(batch, "a.png", look).error, FileError::None);
    EXPECT_EQ(commitBatch(batch).error, FileError::None);
    EXPECT_GE(checked, 2); // the temporary file at least, and the batch's folders
}

// --- batches ------------------------------------------------------------------------------

TEST_F(SafeFile, ABatchShowsNothingUntilItIsCommittedThenExactlyItsFiles) {
    fs::create_directory("out");
    writeBytes("out/2.png", kOld);
    fs::permissions("out/2.png", fs::perms(0600));
    FileBatch batch("out");
    for (const char* name : {"1.png", "2.png", "3.png"})
        ASSERT_EQ(stageFile(batch, std::string("out/") + name, kNew).error, FileError::None);
    const Names staging = othersIn("out", {"2.png"});
    ASSERT_EQ(staging.size(), 1u) << "one hidden folder holds what is staged";
    const std::string folder = *staging.begin();
    EXPECT_EQ(folder.rfind(".batch.symed-" + std::to_string(::getpid()) + "-", 0), 0u) << folder;
    EXPECT_EQ(readBytes("out/2.png"), kOld);

    std::string failed;
    ASSERT_EQ(commitBatch(batch, &failed).error, FileError::None);
    EXPECT_EQ(namesIn("out"), (Names{"1.png", "2.png", "3.png"}));
    for (const char* name : {"1.png", "2.png", "3.png"})
        EXPECT_EQ(readBytes(std::string("out/") + name), kNew) << name;
    EXPECT_EQ(modeOf("out/2.png"), 0600u);
}

// What changed in the folder after the files were staged is looked at before any is placed:
// a folder where the third goes leaves the first two targets as they were.
TEST_F(SafeFile, ABatchLooksAtEveryTargetBeforePlacingAny) {
    writeBytes("1.png", kOld);
    FileBatch batch(".");
    for (const char* name : {"1.png", "2.png", "3.png"})
        ASSERT_EQ(stageFile(batch, name, kNew).error, FileError::None);
    fs::create_directory("3.png");
    std::string failed;
    const FileResult result = commitBatch(batch, &failed);
    EXPECT_EQ(result.error, FileError::Write);
    EXPECT_EQ(result.reason, std::string("Is a directory") + kNothingReplaced);
    EXPECT_EQ(failed, "./3.png");
    EXPECT_EQ(namesIn(dir), (Names{"1.png", "3.png"}));
    EXPECT_EQ(readBytes("1.png"), kOld);
}

// A second batch into a folder is refused while the first is under way, and may go once
// the first is done.
TEST_F(SafeFile, OneBatchAtATimeWritesIntoAFolder) {
    FileBatch first(".");
    ASSERT_EQ(stageFile(first, "1.png", kNew).error, FileError::None);
    {
        FileBatch second(".");
        const FileResult refused = stageFile(second, "2.png", kNew);
        EXPECT_EQ(refused.error, FileError::Busy);
        EXPECT_EQ(refused.reason, kBusyReason);
        EXPECT_EQ(beginBatch(second).error, FileError::Busy);
    }
    ASSERT_EQ(commitBatch(first).error, FileError::None);
    FileBatch third(".");
    ASSERT_EQ(stageFile(third, "2.png", kOld).error, FileError::None);
    ASSERT_EQ(commitBatch(third).error, FileError::None);
    EXPECT_EQ(namesIn(dir), (Names{"1.png", "2.png"}));
}

TEST_F(SafeFile, ABatchNeverCommittedLeavesTheFolderAsItWas) {
    writeBytes("1.png", kOld);
    {
        FileBatch batch(".");
        ASSERT_EQ(stageFile(batch, "1.png", kNew).error, FileError::None);
        ASSERT_EQ(stageFile(batch, "2.png", kNew).error, FileError::None);
    }
    EXPECT_EQ(namesIn(dir), Names{"1.png"});
    EXPECT_EQ(readBytes("1.png"), kOld);
}

TEST_F(SafeFile, ABatchFollowsLinksInAndOutOfItsFolderAndWritesPipesInPlace) {
    fs::create_directory("out");
    fs::create_directory("elsewhere");
    writeBytes("out/real.png", kOld);
    fs::permissions("out/real.png", fs::perms(0640));
    fs::create_symlink("real.png", "out/inside.png");
    writeBytes("elsewhere/far.png", kOld);
    fs::create_symlink("../elsewhere/far.png", "out/outside.png");
    ASSERT_EQ(::mkfifo("out/pipe.png", 0600), 0);
    const int reader = ::open("out/pipe.png", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    FileBatch batch("out");
    for (const char* name : {"inside.png", "outside.png", "pipe.png"})
        ASSERT_EQ(stageFile(batch, std::string("out/") + name, kNew).error, FileError::None)
            << name;
    ASSERT_EQ(commitBatch(batch).error, FileError::None);

    EXPECT_EQ(readBytes("out/real.png"), kNew);
    EXPECT_EQ(modeOf("out/real.png"), 0640u);
    EXPECT_EQ(readBytes("elsewhere/far.png"), kNew);
    EXPECT_TRUE(fs::is_symlink("out/inside.png"));
    EXPECT_TRUE(fs::is_symlink("out/outside.png"));
    EXPECT_TRUE(fs::is_fifo("out/pipe.png"));
    Bytes got(64);
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    got.resize(std::size_t(std::max<ssize_t>(n, 0)));
    EXPECT_EQ(got, kNew);
    EXPECT_EQ(namesIn("out"), (Names{"real.png", "inside.png", "outside.png", "pipe.png"}));
    EXPECT_EQ(namesIn("elsewhere"), Names{"far.png"});
}

TEST_F(SafeFile, ABatchTakesFilesFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4, kEach = 200;
    FileBatch batch(".");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const Bytes bytes = pattern(std::size_t(t * kEach + i));
                if (stageFile(batch, std::to_string(t * kEach + i), bytes).error != FileError::None)
                    ++failures;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(commitBatch(batch).error, FileError::None);
    const Names names = namesIn(dir);
    EXPECT_EQ(names.size(), std::size_t(kThreads * kEach));
    for (int n = 0; n < kThreads * kEach; ++n)
        ASSERT_EQ(readBytes(std::to_string(n)), pattern(std::size_t(n))) << n;
}

TEST_F(SafeFile, ABatchOnAFullFileSystemFailsAndLeavesTheOldFiles) {
    Tmpfs fsys(dir / "mnt", "size=64k,mode=0755");
    if (!fsys.mounted())
        GTEST_SKIP() << fsys.failure();
    writeBytes("mnt/0", kOld);
    {
        FileBatch batch("mnt");
        FileResult result{FileError::None, {}};
        int staged = 0;
        for (; staged < 100 && result.error == FileError::None; ++staged)
            result = stageFile(batch, "mnt/" + std::to_string(staged), pattern(8 * 1024));
        EXPECT_EQ(result.error, FileError::Write);
        EXPECT_NE(result.reason.find("space"), std::string::npos) << result.reason;
        EXPECT_LT(staged, 100);
        EXPECT_EQ(readBytes("mnt/0"), kOld);
    }
    EXPECT_EQ(namesIn("mnt"), Names{"0"});
}

// --- reading ------------------------------------------------------------------------------

TEST_F(SafeFile, ReadsAWholeFile) {
    const Bytes big = pattern(200 * 1024 + 17); // more than one read
    writeBytes("lib.sym", big);
    FileContents file = readWholeFile("lib.sym", 1 << 20);
    EXPECT_EQ(file.error, FileError::None) << file.reason;
    EXPECT_EQ(file.bytes, big);
    EXPECT_EQ(file.bytes.capacity(), big.size()) << "one buffer of the file's size";

    writeBytes("empty", {});
    FileContents empty = readWholeFile("empty", 1 << 20);
    EXPECT_EQ(empty.error, FileError::None);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST_F(SafeFile, ReadsNoMoreThanTheLimit) {
    const Bytes whole = pattern(1000);
    writeBytes("lib.sym", whole);
    FileContents file = readWholeFile("lib.sym", 100);
    EXPECT_EQ(file.bytes, Bytes(whole.begin(), whole.begin() + 100));
}

TEST_F(SafeFile, AFileLongerThanItSaysIsReadToItsEnd) {
    // The system's files under /proc give their size as 0.
    std::ifstream expected("/proc/self/cmdline", std::ios::binary);
    const Bytes cmdline((std::istreambuf_iterator<char>(expected)), {});
    ASSERT_FALSE(cmdline.empty());
    FileContents file = readWholeFile("/proc/self/cmdline", 1 << 20);
    EXPECT_EQ(file.error, FileError::None) << file.reason;
    EXPECT_EQ(file.bytes, cmdline);
}

TEST_F(SafeFile, AMissingFileCannotBeOpened) {
    for (const char* path : {"missing.sym", "", "nodir/lib.sym"}) {
        FileContents file = readWholeFile(path, 1024);
        EXPECT_EQ(file.error, FileError::CannotOpen) << path;
        EXPECT_FALSE(file.reason.empty());
    }
}

TEST_F(SafeFile, WhatIsNoRegularFileIsRefusedAtOnceWithWhatItIs) {
    fs::create_directory("adir");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0); // no writer: opening it would wait
    fs::create_symlink("/dev/zero", "zero-link");
    const std::pair<const char*, const char*> cases[] = {
        {"adir", "a directory"},
        {"pipe", "a FIFO"},
        {"/dev/zero", "a character device"}, // would read until the limit
        {"zero-link", "a character device"},
        {"/dev/null", "a character device"},
    };
    for (const auto& [path, kind] : cases) {
        FileContents file = readWholeFile(path, 300 * 1024);
        EXPECT_EQ(file.error, FileError::NotRegular) << path;
        EXPECT_EQ(file.reason, kind) << path;
        EXPECT_EQ(file.directory, path == std::string_view("adir")) << path;
        EXPECT_TRUE(file.bytes.empty()) << path;
    }
}

TEST_F(SafeFile, AFailingReadIsAReadError) {
    // Offset 0 of a process's own memory is never mapped: reading it fails with EIO.
    FileContents file = readWholeFile("/proc/self/mem", 1024);
    EXPECT_EQ(file.error, FileError::Read);
    EXPECT_TRUE(file.bytes.empty());
}

} // namespace
