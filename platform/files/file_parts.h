#pragma once
// What the file code's parts share, for this folder's sources alone: descriptors, the
// system's calls as they use them, the writer's temporaries and locks, and the target of a
// write. The parts: file_read.cpp (reads), temporary_files.cpp (temporaries, their locks
// and their clean-up), atomic_write.cpp (the one atomic write), file_batch.cpp (the batch,
// its journal and its rollback), on the calls of system_calls.cpp.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/safe_file.h"

namespace file_parts {

// The descriptor flags of every directory the file code opens.
inline constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// What a staging folder is named after, as a temporary is after its target.
inline constexpr std::string_view kBatchTarget = "batch";
// Temporaries made before one is kept, should clean-ups keep taking them.
inline constexpr int kMaxClaims = 8;

inline FileResult failed(FileError error, int err) {
    return FileResult{error, std::strerror(err)};
}
inline FileResult succeeded() {
    return FileResult{FileError::None, {}};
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

// --- the system's calls (system_calls.cpp) -------------------------------------------------

bool clearNonBlocking(int fd);
// Writes all of bytes, going on after partial writes and interruptions; false with errno
// set when the system refuses.
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
// Reads until `size` bytes are in or the file ends, going on after partial reads and
// interruptions; false with errno set when the system refuses. `got` says how many came.
bool readUpTo(int fd, std::uint8_t* at, std::size_t size, std::size_t& got);
std::string directoryOf(const std::string& path);
std::string nameOf(const std::string& path);
// Reads "<digits><end>" from the front of `text`.
bool readNumber(std::string_view& text, unsigned long long& value, char end);
// Whether every symbolic link on `path`, in any of its components and in the paths they
// lead to, may be followed by the system's rule for sticky folders; false with errno set
// (EACCES) when one may not.
bool linksMayBeFollowed(const std::string& path, int hops = 0);
// The path that a chain of symbolic links ends at; the path itself when it is no link or
// does not exist. *exists tells whether it does, and *st then describes it. False with
// errno set for a loop (ELOOP) or a link that may not be followed (EACCES).
bool followLinks(std::string& path, struct stat* final, bool* exists);
// Renames that exchange two names, or refuse to replace one; where the system has none
// (the browser's file system) they fail as unsupported, and the plain ways are taken.
int exchange(int fromDir, const char* from, int toDir, const char* to);
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to);
inline bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// --- temporaries, their locks and their clean-up (temporary_files.cpp) ---------------------

// A new name for a temporary beside `target`, of this writer and no other.
std::string temporaryName(const std::string& target);
// How taking the lock on a temporary just made went.
enum class Claim {
    Held,     // locked, and the name is still this file's
    Lost,     // a clean-up took it between its making and the lock: make another
    Unlocked, // the file system has no locks: nobody can test it, so nobody removes it
};
Claim claim(int directory, const char* name, int fd);
// Removes what writers that are gone left in the folder: temporary files and staging
// folders. A file system that refuses (another user's files) keeps them.
void removeStaleTemporaries(int directory);
// Puts right the batches killed in their commit in `directory`, leaving other temporaries
// (which a reader has no call to remove).
void settleKilledBatches(const std::string& directory);
// Removes the plain files of folder `name` in `parent`, then the folder; links and
// folders inside it are left (and with them the folder), never followed.
void removeStagingFolder(int parent, const char* name);

// --- the batch's journal (file_batch.cpp) ---------------------------------------------------

// Acts on the journal in staging folder `staging` (held locked) of folder `folder`, left by
// a batch killed in its commit: true when the staging folder may go.
bool settleAbandonedStaging(int folder, int staging);

// --- the target of a write (atomic_write.cpp) -----------------------------------------------

struct Target {
    std::string path; // the final target, links followed
    bool exists = false;
    struct stat st {};
};

// `path`'s folder already looked at (a batch's) when `folderChecked`.
FileResult resolveTarget(const std::string& path, Target& target, bool folderChecked = false);
bool writtenInPlace(const Target& target);
// The permissions the new file is created with: what any new file gets (the umask or the
// folder's default ACL applied) when there was none; else private, until it is given the
// old file's.
mode_t creationMode(const Target& target);
ByteSource sourceOf(std::span<const std::uint8_t> bytes);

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
FileResult fillNewFile(NewFile& file, const Target& target, const ByteSource& source, bool sync);

// The new file of a target, in the target's folder (removed with it unless kept), the folder
// held open: removed in that order.
struct Beside {
    Descriptor folder;
    std::optional<NewFile> file;
};

// Makes `target`'s new file beside it from `source`, synced when asked, first removing what
// killed writers left in that folder.
FileResult makeBeside(const Target& target, const ByteSource& source, bool sync, Beside& beside);
// Writes `target` (resolved) whole or not at all.
FileResult writeResolved(const Target& target, const ByteSource& source, bool sync);

} // namespace file_parts
