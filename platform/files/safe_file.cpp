#include "platform/files/safe_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up, as the kernel's own limit for a path (ELOOP).
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name kept in the temporary file's name, well inside NAME_MAX.
constexpr std::size_t kTempNameKeep = 100;
constexpr std::string_view kTempMark = "symed-";
constexpr std::string_view kTempSuffix = ".tmp";
// The permissions a new file gets before the umask, as the C library's fopen gives them.
constexpr mode_t kNewFileMode = 0666;
// What a file longer than it said is read on by, on the stack.
constexpr std::size_t kReadChunk = 16 * 1024;

FileResult failed(FileError error, int err) {
    return FileResult{error, std::strerror(err)};
}

// Closes on every path out; release() hands the descriptor over.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int owned = -1) : fd(owned) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    int release() {
        int owned = fd;
        fd = -1;
        return owned;
    }
};

bool clearNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Writes all of bytes, going on after partial writes and interruptions; false with errno
// set when the system refuses.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t done = ::write(fd, at, left);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (done == 0) {
            errno = EIO;
            return false;
        }
        at += done;
        left -= std::size_t(done);
    }
    return true;
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the link `path` (`link` as lstat gives it) may be followed, by the rule the system
// keeps for opening names (fs.protected_symlinks): in a sticky folder that everyone may write
// (/tmp), a link is followed only when it belongs to this user or to the folder's owner, so
// that nobody can plant a link there that makes another user write where they did not mean.
bool mayFollow(const std::string& path, const struct stat& link) {
    struct stat folder;
    if (::stat(directoryOf(path).c_str(), &folder) != 0)
        return true; // the folder will give its own error
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// What the symbolic link `path` (of `size` bytes, as lstat says) holds, made a path from the
// current folder; false with errno set.
bool linkTarget(const std::string& path, std::size_t size, std::string& target) {
    target.assign(size + 1, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return false;
        if (std::size_t(length) < target.size()) {
            target.resize(std::size_t(length));
            break;
        }
        target.resize(target.size() * 2); // the link changed under us
    }
    const std::size_t slash = path.rfind('/');
    if (!target.starts_with('/') && slash != std::string::npos)
        target = path.substr(0, slash + 1) + target;
    return true;
}

// Whether every symbolic link on `path`, in any of its components and in the paths they
// lead to, may be followed by mayFollow's rule; false with errno set (EACCES) when one may
// not. The kernel keeps the rule only where it is turned on, and for the last name only.
bool linksMayBeFollowed(const std::string& path, int hops = 0) {
    if (hops > kMaxLinkHops) {
        errno = ELOOP;
        return false;
    }
    std::string walked = path.starts_with('/') ? "/" : "";
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view name(path.data() + from, end - from);
        from = end + 1;
        if (name.empty() || name == ".")
            continue;
        std::string next = walked;
        if (!next.empty() && next.back() != '/')
            next += '/';
        next += name;
        struct stat st;
        if (::lstat(next.c_str(), &st) != 0)
            return true; // nothing from here on yet: what is made is this user's
        if (S_ISLNK(st.st_mode)) {
            if (!mayFollow(next, st)) {
                errno = EACCES;
                return false;
            }
            std::string target;
            if (!linkTarget(next, std::size_t(st.st_size), target))
                return true; // the system's own open will say why
            if (!linksMayBeFollowed(target, hops + 1))
                return false;
            next = std::move(target);
        }
        walked = std::move(next);
    }
    return true;
}

// The path that a chain of symbolic links ends at; the path itself when it is no link or
// does not exist. *exists tells whether it does, and *st then describes it. False with
// errno set for a loop (ELOOP) or a link that may not be followed (EACCES).
bool followLinks(std::string& path, struct stat* final, bool* exists) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat& st = *final;
        *exists = ::lstat(path.c_str(), &st) == 0;
        if (!*exists || !S_ISLNK(st.st_mode))
            return true;
        if (!mayFollow(path, st)) {
            errno = EACCES;
            return false;
        }
        std::string target;
        if (!linkTarget(path, std::size_t(st.st_size), target))
            return false;
        // The folders the link leads through are under the same rule.
        if (!linksMayBeFollowed(directoryOf(target)))
            return false;
        path = std::move(target);
    }
    errno = ELOOP;
    return false;
}

// Reads until `size` bytes are in or the file ends, going on after partial reads and
// interruptions; false with errno set when the system refuses. `got` says how many came.
bool readUpTo(int fd, std::uint8_t* at, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        ssize_t done = ::read(fd, at + got, size - got);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        if (done == 0)
            break;
        got += std::size_t(done);
    }
    return true;
}

// What a name that is no regular file stands for, as a message names it.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

} // namespace

namespace {

// Puts right what batches killed in their commit left in `directory` (below).
void settleKilledBatches(const std::string& directory);

} // namespace

FileContents openFileReader(const std::string& path, FileReader& reader) {
    // A file of a folder a batch was killed in is read as the folder will stay.
    settleKilledBatches(directoryOf(path));
    // Looked at before opening: opening a device may have effects of its own (a tape
    // rewinds), and a FIFO would wait for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileContents{FileError::CannotOpen, std::strerror(errno), {}};
    if (!S_ISREG(st.st_mode))
        return FileContents{FileError::NotRegular, kindOf(st.st_mode), {}, S_ISDIR(st.st_mode)};
    // Non-blocking, should the name have become a FIFO since.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return FileContents{FileError::CannotOpen, std::strerror(errno), {}};
    if (::fstat(file.fd, &st) != 0)
        return FileContents{FileError::Read, std::strerror(errno), {}};
    if (!S_ISREG(st.st_mode))
        return FileContents{FileError::NotRegular, kindOf(st.st_mode), {}, S_ISDIR(st.st_mode)};
    if (reader.fd >= 0)
        ::close(reader.fd);
    reader.fd = file.release();
    reader.size = std::uint64_t(st.st_size);
    return FileContents{FileError::None, {}, {}};
}

FileReader::~FileReader() {
    if (fd >= 0)
        ::close(fd);
}

std::int64_t readFileAt(const FileReader& reader, std::uint64_t offset,
                        std::span<std::uint8_t> into) {
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t done =
            ::pread(reader.fd, into.data() + got, into.size() - got, off_t(offset + got));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        got += std::size_t(done);
    }
    return std::int64_t(got);
}

namespace {

// What the readers below share: the regular file at `path`, its first `keep` bytes; with
// `refuseLarger`, a file of more than `keep` bytes is TooLarge instead.
FileContents readRegularFile(const std::string& path, std::uint64_t keep, bool refuseLarger) {
    FileReader reader;
    if (FileContents opened = openFileReader(path, reader); !opened.ok())
        return opened;
    Descriptor file{std::exchange(reader.fd, -1)};
    struct stat st;
    st.st_size = off_t(reader.size);
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (refuseLarger && size > keep)
        return FileContents{FileError::TooLarge, std::strerror(EFBIG), {}};
    // Past what this process can address, no buffer can hold it.
    const std::uint64_t wanted = std::min(size, keep);
    if (wanted > std::uint64_t(std::numeric_limits<std::size_t>::max()))
        return FileContents{FileError::NoMemory, std::strerror(ENOMEM), {}};
    // One more byte than allowed tells a file that grew past the limit from one that did not.
    const std::uint64_t limit =
        refuseLarger && keep < std::numeric_limits<std::uint64_t>::max() ? keep + 1 : keep;
    const std::size_t maxBytes =
        std::size_t(std::min(limit, std::uint64_t(std::numeric_limits<std::size_t>::max())));

    try {
        // One buffer of the file's size. A file that turns out longer (the system's own
        // files under /proc say they are empty; a file may grow while it is read) goes on in
        // chunks, only then asking for more memory.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted));
        std::size_t had = 0;
        if (!readUpTo(file.fd, bytes.data(), bytes.size(), had))
            return FileContents{FileError::Read, std::strerror(errno), {}};
        bool more = had == bytes.size();
        bytes.resize(had);
        while (more && bytes.size() < maxBytes) {
            std::uint8_t chunk[kReadChunk];
            std::size_t got = 0;
            if (!readUpTo(file.fd, chunk, std::min(sizeof chunk, maxBytes - bytes.size()), got))
                return FileContents{FileError::Read, std::strerror(errno), {}};
            bytes.insert(bytes.end(), chunk, chunk + got);
            more = got == sizeof chunk;
        }
        if (refuseLarger && bytes.size() > keep)
            return FileContents{FileError::TooLarge, std::strerror(EFBIG), {}};
        return FileContents{FileError::None, {}, std::move(bytes)};
    } catch (const std::bad_alloc&) {
        return FileContents{FileError::NoMemory, std::strerror(ENOMEM), {}};
    }
}

} // namespace

FileContents readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    return readRegularFile(path, maxBytes, false);
}

FileContents readBoundedFile(const std::string& path, std::uint64_t maxBytes) {
    return readRegularFile(path, maxBytes, true);
}

// --- writing ------------------------------------------------------------------------------

namespace {

// The descriptor flags of every directory this file opens.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// A staging folder is the writing process's own.
constexpr mode_t kStagingMode = 0700;

FileResult succeeded() {
    return FileResult{FileError::None, {}};
}

// Renames that exchange two names or refuse to replace one; where the system has none (the
// browser's file system), they fail as unsupported and the plain ways are taken.
#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
constexpr unsigned kExchange = RENAME_EXCHANGE, kNoReplace = RENAME_NOREPLACE;
int renameWith(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    return ::renameat2(fromDir, from, toDir, to, flags);
}
#else
constexpr unsigned kExchange = 2, kNoReplace = 1;
int renameWith(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
#endif

int exchange(int fromDir, const char* from, int toDir, const char* to) {
    return renameWith(fromDir, from, toDir, to, kExchange);
}

bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// --- temporaries named after their writer -------------------------------------------------
//
// ".<target name>.symed-<pid>-<random>-<n>.tmp": the mark of this writer, the writing
// process's id, a random number drawn once a process and a count that keeps one process's
// temporaries apart. Process ids are no names across PID namespaces (every first process of
// one is 1), so the random part keeps two writers from ever choosing the same name; the name
// is made exclusively besides, and another taken should it exist. Whether its writer still
// runs is told by its lock, below.

const std::string& writerTag() {
    static const std::string tag = [] {
        std::random_device source;
        const std::uint64_t random = (std::uint64_t(source()) << 32) ^ std::uint64_t(source());
        return std::to_string(long(::getpid())) + "-" + std::to_string(random);
    }();
    return tag;
}

std::string temporaryName(const std::string& target) {
    static std::atomic<unsigned long> count{0};
    std::string name(1, '.');
    name.append(target, 0, kTempNameKeep);
    name += '.';
    name += kTempMark;
    name += writerTag();
    name += '-';
    name += std::to_string(count++);
    name += kTempSuffix;
    return name;
}

// Reads "<digits><end>" from the front of `text`.
bool readNumber(std::string_view& text, unsigned long long& value, char end) {
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop == text.data() + text.size() || *stop != end)
        return false;
    text.remove_prefix(std::size_t(stop - text.data()) + 1);
    return true;
}

// True for a name temporaryName made (by this process or any other).
bool isTemporaryName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempSuffix))
        return false;
    name.remove_suffix(kTempSuffix.size());
    const std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        return false;
    std::string_view tag = name.substr(dot + 1);
    if (!tag.starts_with(kTempMark))
        return false;
    tag.remove_prefix(kTempMark.size());
    unsigned long long pid = 0, start = 0, n = 0;
    if (!readNumber(tag, pid, '-') || !readNumber(tag, start, '-'))
        return false;
    const auto [stop, error] = std::from_chars(tag.data(), tag.data() + tag.size(), n);
    return error == std::errc() && stop == tag.data() + tag.size();
}

// --- the writer's lock ----------------------------------------------------------------------
//
// A writer holds a lock (flock) on each temporary file and staging folder it makes, from
// just after it is made until it has been renamed or removed; the lock goes with the
// writer, however it ends. The clean-up removes only what it can lock itself, so it tells a
// live writer's temporary from a dead one's whatever the two processes' users, process ids
// or PID namespaces. A temporary the clean-up cannot open (another user's, private) or a
// file system without locks leaves it alone.

// True when name `name` in folder `directory` still is the file open as fd.
bool stillNamed(int directory, const char* name, int fd) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 &&
           ::fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// How taking the lock on a temporary just made went.
enum class Claim {
    Held,     // locked, and the name is still this file's
    Lost,     // a clean-up took it between its making and the lock: make another
    Unlocked, // the file system has no locks: nobody can test it, so nobody removes it
};

Claim claim(int directory, const char* name, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? Claim::Lost : Claim::Unlocked;
    return stillNamed(directory, name, fd) ? Claim::Held : Claim::Lost;
}

// Temporaries made before one is kept, should clean-ups keep taking them.
constexpr int kMaxClaims = 8;

// Calls visit(folder, name, st) for each entry of folder `name` in `parent` (opened with
// `flags` besides the directory flags) whose name `wanted` takes, links not followed; nothing
// when it cannot be opened. Only the entries wanted are looked at, so that a save into a
// large folder costs one read of its names.
template <typename Wanted, typename Visit>
void forEachEntry(int parent, const char* name, int flags, Wanted wanted, Visit visit) {
    const int fd = ::openat(parent, name, kDirectoryFlags | flags);
    if (fd < 0)
        return;
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        struct stat st;
        if (wanted(entry->d_name) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            visit(fd, entry->d_name, st);
    }
    ::closedir(folder);
}

// Removes the plain files of folder `name` in `parent`, then the folder; links and
// folders inside it are left (and with them the folder), never followed.
void removeStagingFolder(int parent, const char* name) {
    forEachEntry(
        parent, name, O_NOFOLLOW, [](const char*) { return true; },
        [](int fd, const char* entry, const struct stat& st) {
            if (S_ISREG(st.st_mode))
                ::unlinkat(fd, entry, 0);
        });
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

// --- the batch's journal -------------------------------------------------------------------
//
// Before a batch renames its first file it writes what it is about to replace into its
// staging folder, and syncs it with the files: one line of the count, then for each staged
// file its inode, its name in the staging folder, whether its target existed and the
// target's name. A batch killed in its commit leaves its staging folder unlocked, holding the
// journal, the old files swapped out and the new ones not yet placed; the next writer into
// the folder (or reader of a file in it) tells from the inodes which new files took their
// targets' places and puts the folder right before anything else: back to the old files, or
// forward when every new file was placed.

constexpr const char* kJournalName = "journal";
// What a staging folder is named after, as a temporary is after its target.
constexpr std::string_view kBatchTarget = "batch";
constexpr std::string_view kJournalMark = "symed batch\n";
constexpr std::string_view kBackupSuffix = ".old";
// A journal names each file once: a few hundred bytes a file at most.
constexpr std::size_t kMaxJournalBytes = 64 * 1024 * 1024;

struct JournalEntry {
    std::uint64_t inode = 0;
    std::string staged, target;
    bool existed = false;
};

std::string journalText(const std::vector<JournalEntry>& entries) {
    std::string text(kJournalMark);
    text += std::to_string(entries.size());
    text += '\n';
    for (const JournalEntry& e : entries) {
        text += std::to_string(e.inode);
        text += ' ';
        text += e.staged;
        text += e.existed ? " o " : " n ";
        text += e.target;
        text += '\0';
    }
    return text;
}

// The entries of a whole journal; false for one cut short or not written by a batch.
bool parseJournal(std::string_view text, std::vector<JournalEntry>& entries) {
    if (!text.starts_with(kJournalMark))
        return false;
    text.remove_prefix(kJournalMark.size());
    unsigned long long count = 0;
    if (!readNumber(text, count, '\n') || count > text.size())
        return false;
    for (unsigned long long i = 0; i < count; ++i) {
        JournalEntry e;
        unsigned long long inode = 0;
        if (!readNumber(text, inode, ' '))
            return false;
        e.inode = inode;
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos || space + 3 > text.size() ||
            (text[space + 1] != 'o' && text[space + 1] != 'n') || text[space + 2] != ' ')
            return false;
        e.staged = std::string(text.substr(0, space));
        e.existed = text[space + 1] == 'o';
        text.remove_prefix(space + 3);
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos)
            return false;
        e.target = std::string(text.substr(0, end));
        text.remove_prefix(end + 1);
        // Names of one folder, nothing that reaches out of it.
        if (e.staged.empty() || e.target.empty() || e.staged.find('/') != std::string::npos ||
            e.target.find('/') != std::string::npos || e.target == "." || e.target == "..")
            return false;
        entries.push_back(std::move(e));
    }
    return text.empty();
}

// Writes the journal of `entries` into `staging`; false with errno set.
bool writeJournal(int staging, const std::vector<JournalEntry>& entries) {
    const std::string text = journalText(entries);
    Descriptor file{::openat(staging, kJournalName,
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                             S_IRUSR | S_IWUSR)};
    if (file.fd < 0)
        return false;
    if (!writeAll(file.fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}))
        return false;
    return ::close(file.release()) == 0;
}

enum class Journal { None, Read, Unusable };

// The journal of staging folder `staging` when it holds one this user wrote.
Journal readJournal(int staging, std::vector<JournalEntry>& entries) {
    Descriptor file{
        ::openat(staging, kJournalName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (file.fd < 0)
        return errno == ENOENT ? Journal::None : Journal::Unusable;
    struct stat st;
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        std::uint64_t(st.st_size) > kMaxJournalBytes)
        return Journal::Unusable;
    std::string text(std::size_t(st.st_size), '\0');
    std::size_t got = 0;
    if (!readUpTo(file.fd, reinterpret_cast<std::uint8_t*>(text.data()), text.size(), got))
        return Journal::Unusable;
    text.resize(got);
    // One cut short was being written when its batch was killed: no file had been renamed.
    return parseJournal(text, entries) ? Journal::Read : Journal::None;
}

bool hasEntry(int directory, const char* name) {
    struct stat st;
    return ::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Puts folder `folder` right after the batch of staging folder `staging` (held locked) was
// killed in its commit; true when the staging folder may go.
bool settle(int folder, int staging, const std::vector<JournalEntry>& entries) {
    struct stat st;
    std::vector<bool> placed;
    for (const JournalEntry& e : entries)
        placed.push_back(::fstatat(folder, e.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         std::uint64_t(st.st_ino) == e.inode && S_ISREG(st.st_mode));
    if (std::find(placed.begin(), placed.end(), false) == placed.end())
        return true; // every new file is in place: the old ones can go
    bool restored = true;
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (!placed[i])
            continue;
        const JournalEntry& e = entries[i];
        const char* target = e.target.c_str();
        const std::string backup = e.staged + std::string(kBackupSuffix);
        bool done = false;
        if (hasEntry(staging, e.staged.c_str())) // swapped: the old file is in its place
            done = exchange(staging, e.staged.c_str(), folder, target) == 0;
        else if (hasEntry(staging, backup.c_str()))
            done = ::renameat(staging, backup.c_str(), folder, target) == 0;
        else if (!e.existed) // there was none: the new file goes
            done = ::renameat(folder, target, staging, e.staged.c_str()) == 0;
        restored = restored && done;
    }
    (void)::fsync(folder);
    return restored;
}

// Removes temporary `name` of `directory` (`st` as lstat gives it) when no writer holds it.
void removeIfAbandoned(int directory, const char* name, const struct stat& st) {
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode))
        return;
    const int flags =
        (folder ? kDirectoryFlags : O_RDONLY | O_CLOEXEC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    Descriptor held{::openat(directory, name, flags)};
    struct stat now;
    if (held.fd < 0 || ::fstat(held.fd, &now) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino)
        return;
    // Removed while locked, so that its writer, should it have made it just now, sees it
    // gone once it has the lock and makes another.
    if (::flock(held.fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(directory, name, held.fd))
        return;
    if (!folder) {
        ::unlinkat(directory, name, 0);
        return;
    }
    // A batch killed in its commit leaves old files here that may belong in the folder:
    // only a journal of this user's own is acted on, and a folder not put right is kept.
    std::vector<JournalEntry> entries;
    switch (readJournal(held.fd, entries)) {
    case Journal::Unusable:
        return;
    case Journal::Read:
        if (!settle(directory, held.fd, entries))
            return;
        break;
    case Journal::None:
        break;
    }
    removeStagingFolder(directory, name);
}

// Removes what writers that are gone left in the folder: temporary files and staging
// folders. A file system that refuses (another user's files) keeps them.
void removeStaleTemporaries(int directory) {
    const auto temporary = [](const char* entry) {
        return entry[0] == '.' && isTemporaryName(entry);
    };
    forEachEntry(directory, ".", 0, temporary, removeIfAbandoned);
}

// Puts right the batches killed in their commit in `directory`, leaving other temporaries
// (which a reader has no call to remove).
void settleKilledBatches(const std::string& directory) {
    const auto batch = [](const char* entry) {
        const std::string_view name(entry);
        return name.size() > kBatchTarget.size() + 1 && name[0] == '.' &&
               name.substr(1).starts_with(kBatchTarget) && name[kBatchTarget.size() + 1] == '.' &&
               isTemporaryName(name);
    };
    forEachEntry(AT_FDCWD, directory.c_str(), 0, batch,
                 [](int folder, const char* name, const struct stat& st) {
                     if (S_ISDIR(st.st_mode))
                         removeIfAbandoned(folder, name, st);
                 });
}

// --- the target ---------------------------------------------------------------------------

struct Target {
    std::string path; // the final target, links followed
    bool exists = false;
    struct stat st {};
};

// `path`'s folder already looked at (a batch's) when `folderChecked`.
FileResult resolveTarget(const std::string& path, Target& target, bool folderChecked = false) {
    if (!folderChecked && !linksMayBeFollowed(directoryOf(path)))
        return failed(FileError::Create, errno);
    target.path = path;
    if (!followLinks(target.path, &target.st, &target.exists))
        return failed(FileError::Create, errno);
    if (nameOf(target.path).empty())
        return failed(FileError::Create, EISDIR);
    // The temporary's name is short enough, but the rename would fail: a name no file can
    // have is refused before anything is written.
    if (nameOf(target.path).size() > NAME_MAX)
        return failed(FileError::Create, ENAMETOOLONG);
    if (target.exists && S_ISDIR(target.st.st_mode))
        return failed(FileError::Create, EISDIR);
    // The rename would replace a file the user may not write; refuse it as open would.
    if (target.exists && S_ISREG(target.st.st_mode) &&
        ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)
        return failed(FileError::Create, errno);
    return succeeded();
}

bool writtenInPlace(const Target& target) {
    return target.exists && !S_ISREG(target.st.st_mode);
}

// The permissions the new file is created with: what any new file gets (the umask or the
// folder's default ACL applied) when there was none; else private, until giveMode gives it
// the old file's.
mode_t creationMode(const Target& target) {
    return target.exists ? S_IRUSR | S_IWUSR : kNewFileMode;
}

// Gives a file replacing another the old one's owner and permission bits. Should the file
// system refuse, it stays private.
void giveMode(int fd, const Target& target) {
    if (!target.exists)
        return;
    // Keeping the owner needs privilege; without it the file is ours, as any file we make.
    // (Tested rather than cast away: the checked C library insists on its result.)
    if (::fchown(fd, target.st.st_uid, target.st.st_gid) != 0) {
    }
    (void)::fchmod(fd, target.st.st_mode & 07777);
}

// Writes what `source` makes into fd.
FileResult writeSource(int fd, const ByteSource& source) {
    int error = 0;
    const ByteSink sink = [&](std::span<const std::uint8_t> bytes) {
        if (writeAll(fd, bytes))
            return true;
        error = errno;
        return false;
    };
    std::string reason = source(sink);
    if (error != 0)
        return failed(FileError::Write, error);
    if (!reason.empty())
        return FileResult{FileError::Write, std::move(reason)};
    return succeeded();
}

ByteSource sourceOf(std::span<const std::uint8_t> bytes) {
    return [bytes](const ByteSink& sink) { return sink(bytes) ? std::string() : "not written"; };
}

FileResult writeInPlace(const std::string& path, const ByteSource& source) {
    // Non-blocking open: a pipe nobody reads is refused (ENXIO) instead of waiting forever.
    Descriptor file{::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return failed(FileError::Create, errno);
    if (!clearNonBlocking(file.fd))
        return failed(FileError::Write, errno);
    if (FileResult written = writeSource(file.fd, source); !written.ok())
        return written;
    if (::close(file.release()) != 0)
        return failed(FileError::Write, errno);
    return succeeded();
}

// A new file in folder `directory` that is to replace `target`, removed again unless kept.
// It is named by `makeName`, and held locked (through `lock`, a second descriptor of the
// same open file, so that the file itself can be closed and its close checked before the
// rename) until this is gone.
struct NewFile {
    int directory;
    std::string name;
    Descriptor file, lock;
    bool kept = false;
    bool created = false;
    template <typename MakeName>
    NewFile(int dir, MakeName makeName, const Target& target) : directory(dir) {
        for (int attempt = 0; attempt < kMaxClaims; ++attempt) {
            name = makeName();
            file.fd =
                ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                         creationMode(target));
            if (file.fd < 0 && errno == EEXIST)
                continue; // another writer's name, however unlikely: take the next
            if (file.fd < 0)
                return;
            const Claim claimed = claim(dir, name.c_str(), file.fd);
            if (claimed != Claim::Lost) {
                created = true;
                lock.fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
                return;
            }
            // A clean-up has it, or had it and removed it.
            ::close(file.release());
        }
        file.fd = -1;
        errno = EAGAIN;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (created && !kept)
            ::unlinkat(directory, name.c_str(), 0);
    }
};

// Writes the new file's bytes, gives it the target's mode and closes it; synced when asked.
FileResult fillNewFile(NewFile& file, const Target& target, const ByteSource& source, bool sync) {
    if (file.file.fd < 0)
        return failed(FileError::Create, errno);
    giveMode(file.file.fd, target);
    if (FileResult written = writeSource(file.file.fd, source); !written.ok())
        return written;
    if (sync && ::fsync(file.file.fd) != 0)
        return failed(FileError::Write, errno);
    if (::close(file.file.release()) != 0)
        return failed(FileError::Write, errno);
    return succeeded();
}

// The new file of a target, in the target's folder (removed with it unless kept), the folder
// held open: removed in that order.
struct Beside {
    Descriptor folder;
    std::optional<NewFile> file;
};

// Makes `target`'s new file beside it from `source`, synced when asked, first removing what
// killed writers left in that folder.
FileResult makeBeside(const Target& target, const ByteSource& source, bool sync, Beside& beside) {
    beside.folder.fd = ::open(directoryOf(target.path).c_str(), kDirectoryFlags);
    if (beside.folder.fd < 0)
        return failed(FileError::Create, errno);
    removeStaleTemporaries(beside.folder.fd);
    const std::string name = nameOf(target.path);
    beside.file.emplace(
        beside.folder.fd, [&] { return temporaryName(name); }, target);
    return fillNewFile(*beside.file, target, source, sync);
}

FileResult writeResolved(const Target& target, const ByteSource& source, bool sync) {
    if (writtenInPlace(target))
        return writeInPlace(target.path, source);
    Beside beside;
    if (FileResult made = makeBeside(target, source, sync, beside); !made.ok())
        return made;
    const int directory = beside.folder.fd;
    if (::renameat(directory, beside.file->name.c_str(), directory, nameOf(target.path).c_str()) !=
        0)
        return failed(FileError::Write, errno);
    beside.file->kept = true;
    // Makes the rename itself durable. The new file is in place whatever this says.
    if (sync)
        (void)::fsync(directory);
    return succeeded();
}

// True when `path`'s folder is the one open as `folder`.
bool inFolder(const std::string& path, int folder) {
    struct stat a, b;
    return ::fstat(folder, &a) == 0 && ::stat(directoryOf(path).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the batch's folder and makes its staging folder, once.
FileResult openStaging(FileBatch& batch) {
    if (batch.staging >= 0)
        return succeeded();
    if (batch.folder < 0) {
        if (!linksMayBeFollowed(batch.directory))
            return failed(FileError::Create, errno);
        batch.folder = ::open(batch.directory.c_str(), kDirectoryFlags);
        if (batch.folder < 0)
            return failed(FileError::Create, errno);
    }
    // One batch a folder at a time, so that two never leave a mix of their files; the lock
    // is let go once the batch is done. A file system without locks lets them be.
    if (::flock(batch.folder, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return FileResult{FileError::Busy, kBusyReason};
    removeStaleTemporaries(batch.folder);
    // Held locked through batch.staging until the batch is done, as a temporary file is.
    for (int attempt = 0; attempt < kMaxClaims; ++attempt) {
        std::string name = temporaryName(std::string(kBatchTarget));
        if (::mkdirat(batch.folder, name.c_str(), kStagingMode) != 0) {
            if (errno == EEXIST)
                continue;
            return failed(FileError::Create, errno);
        }
        const int staging = ::openat(batch.folder, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
        if (staging < 0) {
            const int error = errno;
            ::unlinkat(batch.folder, name.c_str(), AT_REMOVEDIR);
            return failed(FileError::Create, error);
        }
        if (claim(batch.folder, name.c_str(), staging) != Claim::Lost) {
            batch.staging = staging;
            batch.stagingName = std::move(name);
            return succeeded();
        }
        ::close(staging); // a clean-up has it, or had it and removed it
    }
    return failed(FileError::Create, EAGAIN);
}

// Where a file replaced by the batch is kept until the batch is done, on a file system that
// cannot exchange two names.
std::string backupName(const FileBatch::Staged& s) {
    return s.name + std::string(kBackupSuffix);
}

// Removes the staged files (and the old files they replaced) and the staging folder.
void dropStaging(FileBatch& batch) {
    for (const FileBatch::Staged& s : batch.staged) {
        const int from = s.outside >= 0 ? s.outside : batch.staging;
        ::unlinkat(from, s.name.c_str(), 0);
        ::unlinkat(from, backupName(s).c_str(), 0);
        if (s.outside >= 0)
            ::close(s.outside);
        if (s.lock >= 0)
            ::close(s.lock);
    }
    batch.staged.clear();
    if (batch.staging >= 0) {
        ::unlinkat(batch.staging, kJournalName, 0);
        ::close(batch.staging);
        batch.staging = -1;
        ::unlinkat(batch.folder, batch.stagingName.c_str(), AT_REMOVEDIR);
        ::flock(batch.folder, LOCK_UN);
    }
}

} // namespace

FileResult mayWriteThrough(const std::string& path) {
    return linksMayBeFollowed(path) ? succeeded() : failed(FileError::Create, errno);
}

FileResult writeFileAtomically(const std::string& path, const ByteSource& source, bool sync) {
    Target target;
    if (FileResult resolved = resolveTarget(path, target); !resolved.ok())
        return resolved;
    return writeResolved(target, source, sync);
}

bool isAnotherExistingFile(const std::string& path, const std::string& own) {
    // The same name is the same file even when another program has replaced it meanwhile.
    if (path == own)
        return false;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || S_ISDIR(target.st_mode))
        return false;
    struct stat mine {};
    if (own.empty() || ::stat(own.c_str(), &mine) != 0)
        return true;
    return target.st_dev != mine.st_dev || target.st_ino != mine.st_ino;
}

FileResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                               bool sync) {
    return writeFileAtomically(path, sourceOf(bytes), sync);
}

FileBatch::FileBatch(std::string dir, bool syncFiles)
    : directory(std::move(dir)), sync(syncFiles) {}

FileBatch::~FileBatch() {
    dropStaging(*this);
    if (folder >= 0)
        ::close(folder);
}

FileResult stageFile(FileBatch& batch, const std::string& path, const ByteSource& source) {
    Target target;
    // The batch's own folder is looked at once, as it is opened below.
    if (FileResult resolved = resolveTarget(path, target, directoryOf(path) == batch.directory);
        !resolved.ok())
        return resolved;
    std::size_t order = 0;
    int staging = -1;
    {
        std::lock_guard lock(batch.mutex);
        if (FileResult opened = openStaging(batch); !opened.ok())
            return opened;
        order = batch.count++;
        staging = batch.staging;
    }
    if (writtenInPlace(target))
        return writeResolved(target, source, batch.sync);
    // A link may lead out of the folder, where the staging folder cannot rename to: the new
    // file waits beside its target instead, made durable on its own, and held locked.
    const bool here = target.path == path && directoryOf(path) == batch.directory;
    if (!here && !inFolder(target.path, batch.folder)) {
        Beside beside;
        if (FileResult made = makeBeside(target, source, batch.sync, beside); !made.ok())
            return made;
        std::lock_guard lock(batch.mutex);
        NewFile& file = *beside.file;
        batch.staged.push_back({order, file.name, nameOf(target.path), beside.folder.release(),
                                file.lock.release(), target.path});
        file.kept = true;
        return succeeded();
    }

    NewFile file(
        staging, [order] { return std::to_string(order); }, target);
    if (FileResult filled = fillNewFile(file, target, source, false); !filled.ok())
        return filled;
    std::lock_guard lock(batch.mutex);
    batch.staged.push_back({order, file.name, nameOf(target.path), -1, -1, {}});
    file.kept = true;
    return succeeded();
}

FileResult stageFile(FileBatch& batch, const std::string& path,
                     std::span<const std::uint8_t> bytes) {
    return stageFile(batch, path, sourceOf(bytes));
}

FileResult beginBatch(FileBatch& batch) {
    std::lock_guard lock(batch.mutex);
    return openStaging(batch);
}

namespace {

// How a staged file took its target's place, so that it can be undone.
enum class Placement {
    Exchanged, // swapped with the old file, which is now in the staging folder
    New,       // there was no old file
    OverKept,  // the old file is kept in the staging folder under backupName
    Final,     // the old file is gone: the file system can neither exchange nor link
};

// The folder a staged file waits in, and the one it is placed in.
int stagedIn(const FileBatch& batch, const FileBatch::Staged& s) {
    return s.outside >= 0 ? s.outside : batch.staging;
}
int placedIn(const FileBatch& batch, const FileBatch::Staged& s) {
    return s.outside >= 0 ? s.outside : batch.folder;
}

// Puts staged file `s` in place of its target; false with errno set when it cannot.
bool place(FileBatch& batch, const FileBatch::Staged& s, Placement& how) {
    const int from = stagedIn(batch, s), to = placedIn(batch, s);
    const char* name = s.name.c_str();
    const char* target = s.target.c_str();
    if (exchange(from, name, to, target) == 0) {
        // A folder made at the target since it was looked at is no file to replace: it
        // goes back, with everything in it.
        struct stat old;
        if (::fstatat(from, name, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
            exchange(from, name, to, target);
            errno = EISDIR;
            return false;
        }
        how = Placement::Exchanged;
        return true;
    }
    if (errno == ENOENT) {
        how = Placement::New;
        if (renameWith(from, name, to, target, kNoReplace) == 0)
            return true;
        if (errno == EEXIST) // made meanwhile: replaced as any other
            return place(batch, s, how);
        if (!unsupported(errno))
            return false;
        return ::renameat(from, name, to, target) == 0;
    }
    if (!unsupported(errno))
        return false;
    const std::string kept = backupName(s);
    how = Placement::OverKept;
    if (::linkat(to, target, from, kept.c_str(), 0) != 0) {
        if (errno == ENOENT)
            how = Placement::New;
        else
            how = Placement::Final;
    }
    return ::renameat(from, name, to, target) == 0;
}

// Puts the old file back in place of what `s` placed; false when it cannot be.
bool undo(FileBatch& batch, const FileBatch::Staged& s, Placement how) {
    const int from = stagedIn(batch, s), to = placedIn(batch, s);
    const char* target = s.target.c_str();
    switch (how) {
    case Placement::Exchanged:
        return exchange(from, s.name.c_str(), to, target) == 0;
    case Placement::New:
        return ::unlinkat(to, target, 0) == 0;
    case Placement::OverKept:
        return ::renameat(from, backupName(s).c_str(), to, target) == 0;
    default:
        return false;
    }
}

FileResult unreplaced(int error) {
    return FileResult{FileError::Write, std::string(std::strerror(error)) + kNothingReplaced};
}

// Why a target cannot take a staged file, found before any is replaced: 0 when it can.
int targetProblem(const FileBatch& batch, const FileBatch::Staged& s) {
    if (s.target.size() > NAME_MAX)
        return ENAMETOOLONG;
    struct stat st;
    if (::fstatat(placedIn(batch, s), s.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return 0;
}

} // namespace

FileResult commitBatch(FileBatch& batch, std::string* failedTarget) {
    std::lock_guard lock(batch.mutex);
    if (batch.staged.empty()) {
        dropStaging(batch);
        return succeeded();
    }
    // Those of the folder first, in the order staged; then those that links lead out to,
    // which the journal does not hold.
    std::sort(batch.staged.begin(), batch.staged.end(),
              [](const FileBatch::Staged& a, const FileBatch::Staged& b) {
                  return std::pair(a.outside >= 0, a.order) < std::pair(b.outside >= 0, b.order);
              });
    auto fail = [&](const FileBatch::Staged& s, FileResult result) {
        if (failedTarget != nullptr)
            *failedTarget = s.outside >= 0
                                ? s.path
                                : (std::filesystem::path(batch.directory) / s.target).string();
        dropStaging(batch);
        return result;
    };
    // Every target is looked at before the first is replaced.
    for (const FileBatch::Staged& s : batch.staged)
        if (const int problem = targetProblem(batch, s); problem != 0)
            return fail(s, unreplaced(problem));
    // What is about to be replaced, so that a batch killed among its renames can be put
    // right by the next writer.
    std::vector<JournalEntry> entries;
    for (const FileBatch::Staged& s : batch.staged) {
        struct stat st;
        if (s.outside >= 0)
            continue;
        if (::fstatat(batch.staging, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(s, unreplaced(errno));
        entries.push_back(
            {std::uint64_t(st.st_ino), s.name, s.target, hasEntry(batch.folder, s.target.c_str())});
    }
    if (!writeJournal(batch.staging, entries))
        return fail(batch.staged.front(), unreplaced(errno));
    // One flush of the file system puts every staged file's data, and the journal, on the
    // disk before any of them takes its target's name.
    if (batch.sync && ::syncfs(batch.staging) != 0)
        return fail(batch.staged.front(), unreplaced(errno));
    std::vector<Placement> placed;
    for (const FileBatch::Staged& s : batch.staged) {
        Placement how = Placement::New;
        if (!place(batch, s, how)) {
            const int error = errno;
            // The files placed so far are put back, the last first.
            bool restored = true;
            for (std::size_t i = placed.size(); i-- > 0;)
                restored = undo(batch, batch.staged[i], placed[i]) && restored;
            return fail(
                s, FileResult{FileError::Write, std::string(std::strerror(error)) +
                                                    (restored ? kNothingReplaced : kSomeReplaced)});
        }
        placed.push_back(how);
    }
    // The new names themselves, made durable.
    if (batch.sync) {
        (void)::fsync(batch.folder);
        for (const FileBatch::Staged& s : batch.staged)
            if (s.outside >= 0)
                (void)::fsync(s.outside);
    }
    dropStaging(batch);
    return succeeded();
}
