#pragma once
// What the symlib tests share: elements from plain values, a private directory per test,
// symlib's command line run in process or as the real program with its exit status and
// output, and PNG files read back into pixels.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/draw/framebuffer.h"
#include "support/child_wait.h"
#include "support/element_lists.h"
#include "support/library_bytes.h"
#include "support/scratch_dir.h"
#include "symlib/commands/commands.h"

namespace symlib_test {

using testing_support::Bytes;
using testing_support::ElementData;
using testing_support::fileOf;
using testing_support::LibraryData;
using testing_support::PinData;
using testing_support::readBytes;
using testing_support::writeBytes;

inline ElementData element(std::string id, std::int16_t height, std::vector<PinData> pins = {},
                           std::string ext = "", std::string info0 = "") {
    ElementData e;
    e.stringID = std::move(id);
    e.eHight = height;
    e.eInfo = {std::move(info0), "", "", ""};
    e.kNum = std::int16_t(pins.size());
    e.pins = std::move(pins);
    e.extInfo = std::move(ext);
    return e;
}

inline constexpr PinData in(std::int16_t at) {
    return {1, at};
}
inline constexpr PinData out(std::int16_t at) {
    return {0, at};
}

inline std::string readText(const std::filesystem::path& path) {
    const Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

inline void writeText(const std::filesystem::path& path, std::string_view text) {
    writeBytes(path, Bytes(text.begin(), text.end()));
}

// A fresh directory for each test, its current directory, removed with everything in it
// at the end.
using TempDirTest = testing_support::ScratchDirTest;

struct Outcome {
    int status; // the exit status, or -1 when the program did not exit normally
    std::string out, err;
};

inline std::string shellQuoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs symlib's command line with `args` in this process, its standard output and error
// captured: what the program does, without starting it.
inline Outcome runSymlib(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"symlib"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = symlib::symlibMain(int(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

// Runs the built program (its path comes from the build) with `args`, output captured in
// files of `scratch`: for what only the real program shows, its exit status and its own
// standard streams.
inline Outcome runSymlibProgram(const std::vector<std::string>& args,
                                const std::filesystem::path& scratch) {
    std::string command = shellQuoted(SYMLIB_BINARY);
    for (const std::string& a : args)
        command += " " + shellQuoted(a);
    const auto outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
    command += " >" + shellQuoted(outFile.string()) + " 2>" + shellQuoted(errFile.string()) +
               " </dev/null";
    const int raw = std::system(command.c_str());
    Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(outFile), readText(errFile)};
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

struct MeasuredRun {
    int status;         // the exit status, or -1 when the program did not exit normally
    long peakKb;        // the most memory it held, resident kilobytes
    std::string output; // its standard output
    std::string error;  // its standard error
};

// Runs the built symlib with `args` as a child of its own, to learn its peak memory from
// the system's account of that child alone; with `memoryLimit`, the child may map no more
// than that many bytes (RLIMIT_AS). The child is forked, not spawned sharing this process's
// memory: the system would count this process's own peak as the child's (it still counts
// what this process holds when the child starts, a few megabytes).
inline MeasuredRun runSymlibMeasured(const std::vector<std::string>& args,
                                     const std::filesystem::path& scratch,
                                     std::uint64_t memoryLimit = 0) {
    const std::string outFile = (scratch / "measured_stdout.txt").string();
    const std::string errFile = (scratch / "measured_stderr.txt").string();
    std::vector<std::string> argv = {SYMLIB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    // The child starts with as much of this process's memory as is resident: what is
    // free goes back to the system first.
    malloc_trim(0);
    const pid_t child = fork();
    if (child < 0)
        return {-1, 0, {}, {}};
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        if (memoryLimit != 0) {
            const struct rlimit limit { rlim_t(memoryLimit), rlim_t(memoryLimit) };
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(127);
        }
        execv(SYMLIB_BINARY, raw.data());
        _exit(127);
    }
    struct rusage usage {};
    const int raw_status =
        testing_support::waitChild(child, testing_support::kChildTimeout, &usage).value_or(-1);
    MeasuredRun run{raw_status != -1 && WIFEXITED(raw_status) ? WEXITSTATUS(raw_status) : -1,
                    usage.ru_maxrss, readText(outFile), readText(errFile)};
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<platform::Rgb> pixels; // rows top to bottom
    platform::Rgb at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// The pixels of a PNG file as RGB; false when it cannot be read.
inline bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
        return false;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.pixels.clear();
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        picture.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return true;
}

} // namespace symlib_test
