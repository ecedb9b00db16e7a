#include "symlib/output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace symlib {

namespace {

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty file beside `path`, with the permissions any new file gets (mkstemp makes
// it private); its name goes to `temporary`.
int createTemporary(const std::string& path, std::string& temporary) {
    temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd >= 0)
        fchmod(fd, 0666 & ~currentUmask());
    return fd;
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(std::size_t(n));
    }
    return true;
}

OutputResult failed(const std::string& file, const char* what) {
    return {file, systemError(what)};
}

OutputResult stageOrCommit(OutputBatch& batch, std::string temporary, const std::string& path) {
    batch.staged.emplace_back(std::move(temporary), path);
    return batch.staged.size() >= kOutputBatchSize ? commitOutputs(batch) : OutputResult{};
}

} // namespace

OutputBatch::~OutputBatch() {
    for (const auto& [temporary, target] : staged)
        unlink(temporary.c_str());
}

OutputResult stagePicture(OutputBatch& batch, const std::string& path,
                          const platform::Framebuffer& fb, int bkcolor) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return failed(path, "cannot create");
    close(fd);
    std::string error;
    if (!platform::writePng(fb, bkcolor, temporary, &error)) {
        unlink(temporary.c_str());
        return {path, "cannot write: " + error};
    }
    return stageOrCommit(batch, std::move(temporary), path);
}

OutputResult stageFile(OutputBatch& batch, const std::string& path,
                       std::span<const std::uint8_t> bytes) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return failed(path, "cannot create");
    if (!writeAll(fd, bytes)) {
        OutputResult result = failed(path, "cannot write");
        close(fd);
        unlink(temporary.c_str());
        return result;
    }
    if (close(fd) != 0) {
        OutputResult result = failed(path, "cannot write");
        unlink(temporary.c_str());
        return result;
    }
    return stageOrCommit(batch, std::move(temporary), path);
}

OutputResult commitOutputs(OutputBatch& batch) {
    if (batch.staged.empty())
        return {};
    // One flush of the file system puts every staged file's data on the disk before any
    // of them takes its target's name.
    const std::string directory = directoryOf(batch.staged.front().second);
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || syncfs(dir) != 0) {
        OutputResult result = failed(batch.staged.front().second, "cannot write");
        if (dir >= 0)
            close(dir);
        return result;
    }
    OutputResult failure;
    for (const auto& [temporary, target] : batch.staged)
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            if (failure.ok())
                failure = failed(target, "cannot write");
            unlink(temporary.c_str());
        }
    batch.staged.clear();
    // The new names themselves, made durable.
    fsync(dir);
    close(dir);
    return failure;
}

OutputResult writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                              int bkcolor) {
    OutputBatch batch;
    OutputResult result = stagePicture(batch, path, fb, bkcolor);
    return result.ok() ? commitOutputs(batch) : result;
}

} // namespace symlib
