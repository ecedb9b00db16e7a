/*
 * Gives tests a temporary directory to work in, byte and name access to files, a tmpfs bound to an
 * object's lifetime, and a way to run code without root. SetUp records the old working directory
 * before it enters the new one, and TearDown goes back there before deleting. Failures of mkdtemp,
 * mount and fork come back as values a test can check: an empty path, a stored message or -1.
 */
#include "support/scratch_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_wait.h"
#include "support/user_folders.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {
constexpr uid_t kNobody = 65534; // the unprivileged user of Debian's base-passwd
}

fs::path makeScratchDir(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    // mkdtemp writes the final name over the six X's, so it needs a writable buffer, which is then
    // the result.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void removeScratchDir(const fs::path& path) {
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator yields a folder before opening it, so the rights added here come in time for
    // the descent. Links are skipped because fs::permissions would follow them and change their
    // target.
    for (const auto& entry : fs::recursive_directory_iterator(path, ignored))
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path, ignored);
}

void ScratchDirTest::SetUp() {
    usePrivateUserFolders();
    previous_ = fs::current_path();
    dir = makeScratchDir("symed-lib");
    ASSERT_FALSE(dir.empty()) << std::strerror(errno);
    fs::current_path(dir);
}

void ScratchDirTest::TearDown() {
    fs::current_path(previous_);
    if (!dir.empty())
        removeScratchDir(dir);
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::set<std::string> namesIn(const fs::path& path) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path))
        names.insert(entry.path().filename().string());
    return names;
}

unsigned modeOf(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

Tmpfs::Tmpfs(const fs::path& path, const std::string& options) : path_(path), options_(options) {
    fs::create_directories(path_);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options_.c_str()) == 0)
        mounted_ = true;
    else
        failure_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

Tmpfs::~Tmpfs() {
    // MNT_DETACH lets the mount go even while a file in it is still open.
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
}

bool Tmpfs::remount(bool readOnly) {
    unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, options_.c_str()) == 0;
}

int runUnprivileged(int (*body)(const std::string&), const std::string& argument) {
    pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The groups go before the user, since after setuid the child may no longer change them.
        // Status 255 is kept for a failed drop, so a body that returns 255 also reads as -1.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(255);
        ::_exit(body(argument));
    }
    const auto status = waitChild(child);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) == 255)
        return -1;
    return WEXITSTATUS(*status);
}

} // namespace testing_support
