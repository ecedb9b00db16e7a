#include "CLIB/safe_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before giving up, as the kernel's own limit for a path (ELOOP).
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name kept in the temporary file's name, well inside NAME_MAX.
constexpr std::size_t kTempNameKeep = 100;
constexpr const char* kTempSuffix = ".XXXXXX";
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

// Removes the temporary file unless it was renamed into place.
struct TemporaryName {
    std::string path;
    bool placed = false;
    ~TemporaryName() {
        if (!path.empty() && !placed)
            ::unlink(path.c_str());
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

// The path that a chain of symbolic links ends at; the path itself when it is no link or
// does not exist. False with errno set for a loop.
bool followLinks(std::string& path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::string target(std::size_t(st.st_size) + 1, '\0');
        for (;;) {
            ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length < 0)
                return false;
            if (std::size_t(length) < target.size()) {
                target.resize(std::size_t(length));
                break;
            }
            target.resize(target.size() * 2); // the link changed under us
        }
        std::size_t slash = path.rfind('/');
        if (target.front() == '/' || slash == std::string::npos)
            path = target;
        else
            path = path.substr(0, slash + 1) + target;
    }
    errno = ELOOP;
    return false;
}

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileResult writeInPlace(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Non-blocking open: a pipe nobody reads is refused (ENXIO) instead of waiting forever.
    Descriptor file{::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return failed(FileError::Create, errno);
    if (!clearNonBlocking(file.fd) || !writeAll(file.fd, bytes))
        return failed(FileError::Write, errno);
    if (::close(file.release()) != 0)
        return failed(FileError::Write, errno);
    return FileResult{FileError::None, {}};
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
        return kDirectoryReason;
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

FileContents readWholeFile(const std::string& path, std::size_t maxBytes) {
    // Looked at before opening: opening a device may have effects of its own (a tape
    // rewinds), and a FIFO would wait for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileContents{FileError::CannotOpen, std::strerror(errno), {}};
    if (!S_ISREG(st.st_mode))
        return FileContents{FileError::NotRegular, kindOf(st.st_mode), {}};
    // Non-blocking, should the name have become a FIFO since.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return FileContents{FileError::CannotOpen, std::strerror(errno), {}};
    if (::fstat(file.fd, &st) != 0)
        return FileContents{FileError::Read, std::strerror(errno), {}};
    if (!S_ISREG(st.st_mode))
        return FileContents{FileError::NotRegular, kindOf(st.st_mode), {}};

    // One buffer of the file's size. A file that turns out longer (the system's own files
    // under /proc say they are empty; a file may grow while it is read) goes on in chunks,
    // only then asking for more memory.
    std::vector<std::uint8_t> bytes(std::min(std::size_t(st.st_size), maxBytes));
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
    return FileContents{FileError::None, {}, std::move(bytes)};
}

FileResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                               bool sync) {
    std::string target = path;
    if (!followLinks(target))
        return failed(FileError::Create, errno);
    const std::string name = nameOf(target);
    if (name.empty())
        return failed(FileError::Create, EISDIR);

    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return failed(FileError::Create, EISDIR);
    if (exists && !S_ISREG(st.st_mode))
        return writeInPlace(target, bytes);
    // The rename below would replace a file the user may not write; refuse it as open would.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return failed(FileError::Create, errno);

    TemporaryName temporary;
    std::string pattern = directoryOf(target) + "/." + name.substr(0, kTempNameKeep) + kTempSuffix;
    Descriptor file{::mkostemp(pattern.data(), O_CLOEXEC)};
    if (file.fd < 0)
        return failed(FileError::Create, errno);
    temporary.path = pattern;

    // mkostemp makes the file private (0600); widening it to the old file's bits or to what a
    // new file would get. Should the file system refuse, it stays private, the safe side.
    if (exists) {
        // Keeping the owner needs privilege; without it the file is ours, as any file we make.
        if (::fchown(file.fd, st.st_uid, st.st_gid) != 0)
            errno = 0;
        (void)::fchmod(file.fd, st.st_mode & 07777);
    } else {
        (void)::fchmod(file.fd, kNewFileMode & ~currentUmask());
    }

    if (!writeAll(file.fd, bytes))
        return failed(FileError::Write, errno);
    if (sync && ::fsync(file.fd) != 0)
        return failed(FileError::Write, errno);
    if (::close(file.release()) != 0)
        return failed(FileError::Write, errno);
    if (::rename(temporary.path.c_str(), target.c_str()) != 0)
        return failed(FileError::Write, errno);
    temporary.placed = true;

    if (sync) {
        // Makes the rename itself durable. The new file is in place whatever this says.
        Descriptor directory{::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY)};
        if (directory.fd >= 0)
            (void)::fsync(directory.fd);
    }
    return FileResult{FileError::None, {}};
}
