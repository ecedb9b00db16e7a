// The one atomic write: the target found, its new file made beside it and renamed over it.
#include "platform/files/file_parts.h"

#include <climits>

using namespace file_parts;

namespace {

// The permissions a new file gets before the umask, as the C library's fopen gives them.
constexpr mode_t kNewFileMode = 0666;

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

} // namespace

namespace file_parts {

// `path`'s folder already looked at (a batch's) when `folderChecked`.
FileResult resolveTarget(const std::string& path, Target& target, bool folderChecked) {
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

// Private until giveMode gives it the old file's.
mode_t creationMode(const Target& target) {
    return target.exists ? S_IRUSR | S_IWUSR : kNewFileMode;
}

ByteSource sourceOf(std::span<const std::uint8_t> bytes) {
    return [bytes](const ByteSink& sink) { return sink(bytes) ? std::string() : "not written"; };
}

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

} // namespace file_parts

FileResult mayWriteThrough(const std::string& path) {
    return linksMayBeFollowed(path) ? succeeded() : failed(FileError::Create, errno);
}

FileResult writeFileAtomically(const std::string& path, const ByteSource& source, bool sync) {
    Target target;
    if (FileResult resolved = resolveTarget(path, target); !resolved.ok())
        return resolved;
    return writeResolved(target, source, sync);
}

FileResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                               bool sync) {
    return writeFileAtomically(path, sourceOf(bytes), sync);
}
