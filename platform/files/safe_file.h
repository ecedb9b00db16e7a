#pragma once
// Whole-file reads and writes that never leave a half-written file behind. Paths are the
// file system's own (UTF-8), relative ones taken from the current directory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/files/byte_sink.h"

enum class FileError {
    None,
    CannotOpen, // the file is missing or unreadable
    NotRegular, // a directory, device, FIFO or socket: nothing a whole file can be read from
    Read,       // it opened but reading failed
    Create,     // the new file could not be created (directory missing or not writable, ...)
    Write,      // writing, flushing, syncing or renaming it into place failed
    TooLarge,   // larger than the reader takes, as the system's size of it says
    NoMemory,   // there was not memory enough to hold it
    Busy,       // another batch is writing into the same folder
};

struct FileResult {
    FileError error;
    std::string reason; // the system's text for the errno that caused the error; for
                        // NotRegular what the name is instead ("a directory", "a FIFO")
    bool ok() const { return error == FileError::None; }
};

// The reason Busy gives.
inline constexpr const char* kBusyReason = "another program is writing files into this folder";
// What commitBatch adds to the reason of a failure: whether the files it had replaced could
// all be put back.
inline constexpr const char* kNothingReplaced = "; no file was replaced";
inline constexpr const char* kSomeReplaced = "; some files were replaced and could not be put back";

struct FileContents {
    FileError error;
    std::string reason;
    std::vector<std::uint8_t> bytes;
    // With NotRegular: the name is a directory (which a loader may call missing, where a
    // device or FIFO is refused as what it is).
    bool directory = false;
    bool ok() const { return error == FileError::None; }
};

// The first maxBytes bytes of the regular file at `path` (all of it when shorter), read into
// one buffer of the size the file has. Anything else is refused with NotRegular before it is
// opened, so that a device is never read until a limit (/dev/zero) and a FIFO never waited
// on.
// NoMemory when the buffer cannot be had.
FileContents readWholeFile(const std::string& path, std::uint64_t maxBytes);
// The whole regular file at `path`, read the same way, or TooLarge when it holds more than
// maxBytes: decided from the size the system gives before anything is read, and again
// should the file grow while it is read.
FileContents readBoundedFile(const std::string& path, std::uint64_t maxBytes);

// Whether `path` names a file (anything but a directory) other than the one `own` names ("" for
// none): told by device and inode, so that a link or another spelling of `own` is `own` (and
// `own` itself is, whatever file has taken its place). A
// save to such a file replaces work that is not the library's own.
bool isAnotherExistingFile(const std::string& path, const std::string& own);

// A regular file opened to be read in pieces, in order or anywhere, so that what it holds is
// judged as it comes and a file of any size costs only the pieces held.
struct FileReader {
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    int fd = -1;
    std::uint64_t size = 0; // as the system gave it once the file was open
};
// Opens the regular file at `path` as readWholeFile does (refusing anything else before it is
// opened), reading none of it: the result holds no bytes.
FileContents openFileReader(const std::string& path, FileReader& reader);
// Reads into `into` from byte `offset` of the file: how many bytes came (fewer than asked only
// where the file ends), or -1 with errno set.
std::int64_t readFileAt(const FileReader& reader, std::uint64_t offset,
                        std::span<std::uint8_t> into);

// Makes a file's bytes, handing them to the sink in pieces; "" when done, else why not.
using ByteSource = std::function<std::string(const ByteSink&)>;

// Every file below is written the same way, so that it holds either its old contents or all
// of the new ones, never part. The bytes go to a new temporary file beside the target
// (created exclusively under a name no other writer takes, whatever its PID namespace: a
// random part, and another name should it exist), every write is checked, the file is
// synced (unless `sync` is false, for benchmarks) and renamed over the target, keeping the
// target's permission bits. A symbolic link is followed to its final target, which is
// replaced and the link kept. A target that exists and is not a regular file (a device, a
// pipe) is written in place. An existing file the user may not write is refused, as the
// system's open would. On failure the temporary file is removed and the target left as it
// was. Temporaries left by writers that were killed are removed by the next write into the
// same folder.

// In a sticky folder that everyone may write (/tmp), a symbolic link is followed only when it
// belongs to this user or to the folder's owner, on every component of a path written to and
// of the paths links lead to, so that nobody can plant a link that makes another user write
// where they did not mean. Create (Permission denied) when a link on `path` may not be
// followed; every writer below asks it first, and a maker of folders asks it before making.
FileResult mayWriteThrough(const std::string& path);

// Replaces the file at `path` with `bytes` (or what `source` makes).
FileResult writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                               bool sync = true);
FileResult writeFileAtomically(const std::string& path, const ByteSource& source, bool sync = true);

// Many files of one folder (a picture per element), written as above but made durable
// together, and placed all or none: they are staged in one hidden folder of this process
// inside `directory`, and commitBatch syncs them all at once before renaming each over its
// target. A batch that is never committed removes what it staged; one whose writer is killed
// leaves that one folder, which the next write into the folder (or read of a file in it) puts
// right before anything else: before its first rename the batch writes into it what it
// replaces, synced with the files, so that the old files can be put back, or the new ones
// kept when every one was placed. One batch at a time
// writes into a folder: another is refused (Busy) until it is done. Files may be staged from
// several threads.
class FileBatch {
  public:
    explicit FileBatch(std::string directory, bool sync = true);
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    const std::string& directory() const { return directory_; }

  private:
    friend FileResult beginBatch(FileBatch& batch);
    friend FileResult stageFile(FileBatch& batch, const std::string& path,
                                const ByteSource& source);
    friend FileResult commitBatch(FileBatch& batch, std::string* failed);
    struct Parts; // the batch's own steps (file_batch.cpp)

    struct Staged {
        std::size_t order;  // renamed in the order staged
        std::string name;   // in the staging folder
        std::string target; // name in `directory`
        // A target a link leads to out of `directory`: the folder it is in and the lock of
        // its new file, held open; its path, as a message names it. -1 and "" for the rest.
        int outside = -1;
        int lock = -1;
        std::string path;
    };
    std::string directory_;
    bool sync_;
    std::mutex mutex_; // guards everything below
    int folder_ = -1;  // descriptors of `directory` and of the staging folder
    int staging_ = -1;
    std::string stagingName_;
    std::size_t count_ = 0;
    std::vector<Staged> staged_;
};

// Opens the batch's folder and its staging folder, which stageFile does when not done yet:
// Busy when another batch writes into the folder.
FileResult beginBatch(FileBatch& batch);
// Stages `path` (a file in the batch's directory, or a link from there) with `bytes` or what
// `source` makes. A target elsewhere (a link out of the folder) joins the batch too: its new
// file waits beside it, synced, and is placed with the rest, or removed should the batch fail.
FileResult stageFile(FileBatch& batch, const std::string& path,
                     std::span<const std::uint8_t> bytes);
FileResult stageFile(FileBatch& batch, const std::string& path, const ByteSource& source);
// Makes every staged file durable with one sync and puts each in place of its target. Every
// target is looked at first (a folder in the way, a name too long), and should one still fail
// to be replaced, those placed before it are put back: the folder holds all the new files or
// none. The target that failed is named in *failed, when given, and the reason ends with
// kNothingReplaced or kSomeReplaced.
FileResult commitBatch(FileBatch& batch, std::string* failed = nullptr);
