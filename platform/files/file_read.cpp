// Reads of regular files, whole or in pieces, and the test of whether a name is another file.
#include "platform/files/file_parts.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

using namespace file_parts;

namespace {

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

// What a file longer than it said is read on by, on the stack.
constexpr std::size_t kReadChunk = 16 * 1024;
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
