// The batch: its files staged in a folder of its own, placed all or none, with the journal
// that lets a batch killed in its commit be rolled back or forward.
#include "platform/files/file_parts.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include <climits>

#include <sys/file.h>

using namespace file_parts;

namespace {

// A staging folder is the writing process's own.
constexpr mode_t kStagingMode = 0700;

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

// True when `path`'s folder is the one open as `folder`.
bool inFolder(const std::string& path, int folder) {
    struct stat a, b;
    return ::fstat(folder, &a) == 0 && ::stat(directoryOf(path).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// How a staged file took its target's place, so that it can be undone.
enum class Placement {
    Exchanged, // swapped with the old file, which is now in the staging folder
    New,       // there was no old file
    OverKept,  // the old file is kept in the staging folder under backupName
    Final,     // the old file is gone: the file system can neither exchange nor link
};

FileResult unreplaced(int error) {
    return FileResult{FileError::Write, std::string(std::strerror(error)) + kNothingReplaced};
}

} // namespace

namespace file_parts {

bool settleAbandonedStaging(int folder, int staging) {
    std::vector<JournalEntry> entries;
    switch (readJournal(staging, entries)) {
    case Journal::Unusable:
        return false;
    case Journal::Read:
        return settle(folder, staging, entries);
    case Journal::None:
        break;
    }
    return true;
}

} // namespace file_parts

// The batch's own steps, which reach into it.
struct FileBatch::Parts {
    // Opens the batch's folder and makes its staging folder, once.
    static FileResult openStaging(FileBatch& batch);
    // Where a file replaced by the batch is kept until the batch is done, on a file system
    // that cannot exchange two names.
    static std::string backupName(const Staged& s);
    // Removes the staged files (and the old files they replaced) and the staging folder.
    static void dropStaging(FileBatch& batch);
    // The folder a staged file waits in, and the one it is placed in.
    static int stagedIn(const FileBatch& batch, const Staged& s);
    static int placedIn(const FileBatch& batch, const Staged& s);
    // Puts staged file `s` in place of its target; false with errno set when it cannot.
    static bool place(FileBatch& batch, const Staged& s, Placement& how);
    // Puts the old file back in place of what `s` placed; false when it cannot be.
    static bool undo(FileBatch& batch, const Staged& s, Placement how);
    // Why a target cannot take a staged file, found before any is replaced: 0 when it can.
    static int targetProblem(const FileBatch& batch, const Staged& s);
};

FileResult FileBatch::Parts::openStaging(FileBatch& batch) {
    if (batch.staging_ >= 0)
        return succeeded();
    if (batch.folder_ < 0) {
        if (!linksMayBeFollowed(batch.directory_))
            return failed(FileError::Create, errno);
        batch.folder_ = ::open(batch.directory_.c_str(), kDirectoryFlags);
        if (batch.folder_ < 0)
            return failed(FileError::Create, errno);
    }
    // One batch a folder at a time, so that two never leave a mix of their files; the lock
    // is let go once the batch is done. A file system without locks lets them be.
    if (::flock(batch.folder_, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return FileResult{FileError::Busy, kBusyReason};
    removeStaleTemporaries(batch.folder_);
    // Held locked through batch.staging_ until the batch is done, as a temporary file is.
    for (int attempt = 0; attempt < kMaxClaims; ++attempt) {
        std::string name = temporaryName(std::string(kBatchTarget));
        if (::mkdirat(batch.folder_, name.c_str(), kStagingMode) != 0) {
            if (errno == EEXIST)
                continue;
            return failed(FileError::Create, errno);
        }
        const int staging = ::openat(batch.folder_, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
        if (staging < 0) {
            const int error = errno;
            ::unlinkat(batch.folder_, name.c_str(), AT_REMOVEDIR);
            return failed(FileError::Create, error);
        }
        if (claim(batch.folder_, name.c_str(), staging) != Claim::Lost) {
            batch.staging_ = staging;
            batch.stagingName_ = std::move(name);
            return succeeded();
        }
        ::close(staging); // a clean-up has it, or had it and removed it
    }
    return failed(FileError::Create, EAGAIN);
}

std::string FileBatch::Parts::backupName(const FileBatch::Staged& s) {
    return s.name + std::string(kBackupSuffix);
}

void FileBatch::Parts::dropStaging(FileBatch& batch) {
    for (const FileBatch::Staged& s : batch.staged_) {
        const int from = s.outside >= 0 ? s.outside : batch.staging_;
        ::unlinkat(from, s.name.c_str(), 0);
        ::unlinkat(from, backupName(s).c_str(), 0);
        if (s.outside >= 0)
            ::close(s.outside);
        if (s.lock >= 0)
            ::close(s.lock);
    }
    batch.staged_.clear();
    if (batch.staging_ >= 0) {
        ::unlinkat(batch.staging_, kJournalName, 0);
        ::close(batch.staging_);
        batch.staging_ = -1;
        ::unlinkat(batch.folder_, batch.stagingName_.c_str(), AT_REMOVEDIR);
        ::flock(batch.folder_, LOCK_UN);
    }
}

int FileBatch::Parts::stagedIn(const FileBatch& batch, const FileBatch::Staged& s) {
    return s.outside >= 0 ? s.outside : batch.staging_;
}
int FileBatch::Parts::placedIn(const FileBatch& batch, const FileBatch::Staged& s) {
    return s.outside >= 0 ? s.outside : batch.folder_;
}

bool FileBatch::Parts::place(FileBatch& batch, const FileBatch::Staged& s, Placement& how) {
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
        if (renameNoReplace(from, name, to, target) == 0)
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

bool FileBatch::Parts::undo(FileBatch& batch, const FileBatch::Staged& s, Placement how) {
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

int FileBatch::Parts::targetProblem(const FileBatch& batch, const FileBatch::Staged& s) {
    if (s.target.size() > NAME_MAX)
        return ENAMETOOLONG;
    struct stat st;
    if (::fstatat(placedIn(batch, s), s.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return 0;
}

FileBatch::FileBatch(std::string dir, bool syncFiles)
    : directory_(std::move(dir)), sync_(syncFiles) {}

FileBatch::~FileBatch() {
    Parts::dropStaging(*this);
    if (folder_ >= 0)
        ::close(folder_);
}

FileResult stageFile(FileBatch& batch, const std::string& path, const ByteSource& source) {
    using Parts = FileBatch::Parts;
    Target target;
    // The batch's own folder is looked at once, as it is opened below.
    if (FileResult resolved = resolveTarget(path, target, directoryOf(path) == batch.directory_);
        !resolved.ok())
        return resolved;
    std::size_t order = 0;
    int staging = -1;
    {
        std::lock_guard lock(batch.mutex_);
        if (FileResult opened = Parts::openStaging(batch); !opened.ok())
            return opened;
        order = batch.count_++;
        staging = batch.staging_;
    }
    if (writtenInPlace(target))
        return writeResolved(target, source, batch.sync_);
    // A link may lead out of the folder, where the staging folder cannot rename to: the new
    // file waits beside its target instead, made durable on its own, and held locked.
    const bool here = target.path == path && directoryOf(path) == batch.directory_;
    if (!here && !inFolder(target.path, batch.folder_)) {
        Beside beside;
        if (FileResult made = makeBeside(target, source, batch.sync_, beside); !made.ok())
            return made;
        std::lock_guard lock(batch.mutex_);
        NewFile& file = *beside.file;
        batch.staged_.push_back({order, file.name, nameOf(target.path), beside.folder.release(),
                                 file.lock.release(), target.path});
        file.kept = true;
        return succeeded();
    }

    NewFile file(
        staging, [order] { return std::to_string(order); }, target);
    if (FileResult filled = fillNewFile(file, target, source, false); !filled.ok())
        return filled;
    std::lock_guard lock(batch.mutex_);
    batch.staged_.push_back({order, file.name, nameOf(target.path), -1, -1, {}});
    file.kept = true;
    return succeeded();
}

FileResult stageFile(FileBatch& batch, const std::string& path,
                     std::span<const std::uint8_t> bytes) {
    return stageFile(batch, path, sourceOf(bytes));
}

FileResult beginBatch(FileBatch& batch) {
    using Parts = FileBatch::Parts;
    std::lock_guard lock(batch.mutex_);
    return Parts::openStaging(batch);
}

FileResult commitBatch(FileBatch& batch, std::string* failedTarget) {
    using Parts = FileBatch::Parts;
    std::lock_guard lock(batch.mutex_);
    if (batch.staged_.empty()) {
        Parts::dropStaging(batch);
        return succeeded();
    }
    // Those of the folder first, in the order staged; then those that links lead out to,
    // which the journal does not hold.
    std::sort(batch.staged_.begin(), batch.staged_.end(),
              [](const FileBatch::Staged& a, const FileBatch::Staged& b) {
                  return std::pair(a.outside >= 0, a.order) < std::pair(b.outside >= 0, b.order);
              });
    auto fail = [&](const FileBatch::Staged& s, FileResult result) {
        if (failedTarget != nullptr)
            *failedTarget = s.outside >= 0
                                ? s.path
                                : (std::filesystem::path(batch.directory_) / s.target).string();
        Parts::dropStaging(batch);
        return result;
    };
    // Every target is looked at before the first is replaced.
    for (const FileBatch::Staged& s : batch.staged_)
        if (const int problem = Parts::targetProblem(batch, s); problem != 0)
            return fail(s, unreplaced(problem));
    // What is about to be replaced, so that a batch killed among its renames can be put
    // right by the next writer.
    std::vector<JournalEntry> entries;
    for (const FileBatch::Staged& s : batch.staged_) {
        struct stat st;
        if (s.outside >= 0)
            continue;
        if (::fstatat(batch.staging_, s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(s, unreplaced(errno));
        entries.push_back({std::uint64_t(st.st_ino), s.name, s.target,
                           hasEntry(batch.folder_, s.target.c_str())});
    }
    if (!writeJournal(batch.staging_, entries))
        return fail(batch.staged_.front(), unreplaced(errno));
    // One flush of the file system puts every staged file's data, and the journal, on the
    // disk before any of them takes its target's name.
    if (batch.sync_ && ::syncfs(batch.staging_) != 0)
        return fail(batch.staged_.front(), unreplaced(errno));
    std::vector<Placement> placed;
    for (const FileBatch::Staged& s : batch.staged_) {
        Placement how = Placement::New;
        if (!Parts::place(batch, s, how)) {
            const int error = errno;
            // The files placed so far are put back, the last first.
            bool restored = true;
            for (std::size_t i = placed.size(); i-- > 0;)
                restored = Parts::undo(batch, batch.staged_[i], placed[i]) && restored;
            return fail(
                s, FileResult{FileError::Write, std::string(std::strerror(error)) +
                                                    (restored ? kNothingReplaced : kSomeReplaced)});
        }
        placed.push_back(how);
    }
    // The new names themselves, made durable.
    if (batch.sync_) {
        (void)::fsync(batch.folder_);
        for (const FileBatch::Staged& s : batch.staged_)
            if (s.outside >= 0)
                (void)::fsync(s.outside);
    }
    Parts::dropStaging(batch);
    return succeeded();
}
