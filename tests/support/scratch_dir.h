#pragma once
// A fresh directory for each file test: the test runs inside it (it is the current
// directory) and it goes, with everything in it, when the test ends. The test and every
// program it starts have private user folders (user_folders.h). The tests that start
// the editor in an X server make theirs with the same two calls.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

// A new private directory under the system's temporary one, its name led by `stem`; empty
// (errno set) when none could be made.
std::filesystem::path makeScratchDir(const std::string& stem);
// Removes `path` and everything in it, folders the test made unreadable or unwritable too.
void removeScratchDir(const std::filesystem::path& path);

class ScratchDirTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The absolute name of `name` in the directory.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    std::filesystem::path dir; // absolute
  private:
    std::filesystem::path previous_;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names in `path`, hidden ones too.
std::set<std::string> namesIn(const std::filesystem::path& path);
// The permission bits of `path` (links not followed).
unsigned modeOf(const std::filesystem::path& path);

// A tmpfs mounted at `path` for as long as it lives; mounted() is false (with the reason)
// where the system does not allow it, and the test then skips.
class Tmpfs {
  public:
    Tmpfs(const std::filesystem::path& path, const std::string& options);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& failure() const { return failure_; }
    // Makes it read-only (or writable again).
    bool remount(bool readOnly);

  private:
    std::filesystem::path path_;
    std::string options_;
    bool mounted_ = false;
    std::string failure_;
};

// Runs `body` in a child process without privileges (as "nobody" when the tests run as
// root, so that permissions are enforced) and returns its exit status, or -1 when the
// child could not be started or dropped its privileges.
int runUnprivileged(int (*body)(const std::string&), const std::string& argument);

} // namespace testing_support
