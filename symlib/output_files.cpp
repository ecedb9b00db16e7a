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

} // namespace

std::string writePictureFile(const std::string& path, const platform::Framebuffer& fb,
                             int bkcolor) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return systemError("cannot create");
    // mkstemp makes the file private; a picture gets the permissions of any new file.
    fchmod(fd, 0666 & ~currentUmask());
    close(fd);

    std::string error;
    if (!platform::writePng(fb, bkcolor, temporary, &error)) {
        unlink(temporary.c_str());
        return "cannot write: " + error;
    }
    const int sync = open(temporary.c_str(), O_RDONLY);
    if (sync < 0 || fsync(sync) != 0) {
        std::string reason = systemError("cannot write");
        if (sync >= 0)
            close(sync);
        unlink(temporary.c_str());
        return reason;
    }
    close(sync);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::string reason = systemError("cannot write");
        unlink(temporary.c_str());
        return reason;
    }
    return {};
}

} // namespace symlib
