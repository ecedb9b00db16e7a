// The system's calls as the file code uses them: whole writes and reads, the parts of a path,
// the rule for following links and the renames that exchange or refuse to replace.
#include "platform/files/file_parts.h"

#include <charconv>
#include <climits>
#include <system_error>

#include <sys/stat.h>

using namespace file_parts;

namespace {

// Links followed before giving up, as the kernel's own limit for a path (ELOOP).
constexpr int kMaxLinkHops = 40;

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

} // namespace

namespace file_parts {

int exchange(int fromDir, const char* from, int toDir, const char* to) {
    return renameWith(fromDir, from, toDir, to, kExchange);
}

int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    return renameWith(fromDir, from, toDir, to, kNoReplace);
}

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

// Whether every symbolic link on `path`, in any of its components and in the paths they
// lead to, may be followed by mayFollow's rule; false with errno set (EACCES) when one may
// not. The kernel keeps the rule only where it is turned on, and for the last name only.
bool linksMayBeFollowed(const std::string& path, int hops) {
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

// Reads "<digits><end>" from the front of `text`.
bool readNumber(std::string_view& text, unsigned long long& value, char end) {
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || stop == text.data() + text.size() || *stop != end)
        return false;
    text.remove_prefix(std::size_t(stop - text.data()) + 1);
    return true;
}

} // namespace file_parts
