#pragma once
// Files too large for memory, and code run where memory is short: a child process under an
// address-space limit (RLIMIT_AS), so that the test's own process keeps its memory.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/child_wait.h"

namespace testing_support {

// Under the address sanitizer the programs' memory is the sanitizer's: it reserves terabytes
// of address space up front (no limit on it can be set) and keeps what is freed for a while.
// The tests that limit or measure memory are skipped there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// The bytes of address space this process has mapped.
inline std::uint64_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(sysconf(_SC_PAGESIZE));
}

// A file of `size` bytes that takes no room on the disk: all zeros, never written.
inline bool makeSparseFile(const std::filesystem::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, off_t(size)) == 0;
    return ::close(fd) == 0 && sized;
}

// A well-formed library of `elements` elements, each with the most pins an element can have
// (32767, all zeros), written a record at a time: some 128 KB of file an element that needs
// several times that in memory once read.
inline bool writePinHeavyLibrary(const std::filesystem::path& path, int elements) {
    constexpr int kPins = 32767;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const auto i16 = [](int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
    file << i16(elements - 1);
    // Type name, height, info lines; kNum; the pins; the additional field.
    const std::string record =
        std::string(38, '\0') + i16(kPins) + std::string(4 * std::size_t(kPins) + 4, '\0');
    for (int i = 0; i < elements; ++i)
        file << record;
    return bool(file.flush());
}

// Runs `body` in a forked child that may map `extra` bytes more than this process has now;
// true when it returned true. The child ends without running this process's exit code.
inline bool passesWithMemoryLimit(std::uint64_t extra, const std::function<bool()>& body) {
    std::fflush(nullptr);
    const std::uint64_t limit = mappedBytes() + extra;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const struct rlimit rl { rlim_t(limit), rlim_t(limit) };
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(3);
        const bool passed = body();
        std::fflush(nullptr);
        _exit(passed ? 0 : 1);
    }
    const auto status = waitChild(child);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

} // namespace testing_support
