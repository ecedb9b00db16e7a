// The temporaries a writer makes beside its targets: their names, their locks and the clean-up
// of those whose writers are gone.
#include "platform/files/file_parts.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <random>

#include <dirent.h>
#include <sys/file.h>

using namespace file_parts;

namespace {

// Bytes of the target's name kept in the temporary file's name, well inside NAME_MAX.
constexpr std::size_t kTempNameKeep = 100;
constexpr std::string_view kTempMark = "symed-";
constexpr std::string_view kTempSuffix = ".tmp";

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
    if (settleAbandonedStaging(directory, held.fd))
        removeStagingFolder(directory, name);
}

} // namespace

namespace file_parts {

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

Claim claim(int directory, const char* name, int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? Claim::Lost : Claim::Unlocked;
    return stillNamed(directory, name, fd) ? Claim::Held : Claim::Lost;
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

} // namespace file_parts
