// symlib where memory is short and files are larger than any library: a clear message and
// exit 2, never an abort, and a file too large refused from its size before it is read.

#include <gtest/gtest.h>

#include "CLIB/format/library_codec.h"
#include "support/memory_limit.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;
using testing_support::kSanitized;
using testing_support::makeSparseFile;
using testing_support::writePinHeavyLibrary;

// Enough address space for symlib to start and read small files, far from enough for a
// file of a gigabyte or the 20 million pins of the pin-heavy library.
constexpr std::uint64_t kSymlibMemory = 256ull << 20;

struct ShortMemoryCase {
    const char* name;
    std::vector<std::string> args; // "FILE" stands for the file, "OUT" for an output
    const char* file;              // pins.sym
    const char* what;              // what symlib says it had no memory for
};

void PrintTo(const ShortMemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class ShortMemory : public TempDirTest, public ::testing::WithParamInterface<ShortMemoryCase> {};

TEST_P(ShortMemory, EndsWithAMessageAndWritesNothing) {
    if (kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    const ShortMemoryCase& c = GetParam();
    const std::string file = path(c.file);
    ASSERT_TRUE(writePinHeavyLibrary(file, 600)); // 78 MB, 19.7 million pins
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file : a == "OUT" ? path("out") : a);
    const MeasuredRun run = runSymlibMeasured(args, dir, kSymlibMemory);
    EXPECT_EQ(run.status, 2) << run.error;
    EXPECT_NE(run.error.find("symlib: " + file + ": not enough memory to " + c.what + "\n"),
              std::string::npos)
        << run.error;
    EXPECT_EQ(run.error.find("damaged"), std::string::npos) << run.error;
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShortMemory,
    ::testing::Values(
        ShortMemoryCase{"list_of_many_pins", {"list", "FILE"}, "pins.sym", "read the library"},
        ShortMemoryCase{"check_of_many_pins", {"check", "FILE"}, "pins.sym", "read the library"},
        ShortMemoryCase{
            "render_of_many_pins", {"render", "FILE", "-o", "OUT"}, "pins.sym", "read the library"},
        ShortMemoryCase{"export_of_many_pins",
                        {"export", "FILE", "--to", "json", "-o", "OUT"},
                        "pins.sym",
                        "read the library"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of gigabytes, holding no data past their first bytes (sparse): each is judged by what
// it holds as it is read, a piece at a time, in the memory symlib starts with, whatever its
// size. Damage or a byte that is no JSON ends the reading there; a library followed by more
// bytes than the format needs is read no further than its records.
struct HugeFileCase {
    const char* name;
    std::vector<std::string> args; // "FILE" stands for the file, "OUT" for an output
    std::string head;              // the file's first bytes, zeros after them
    std::uint64_t size;
    int status;
    const char* says; // in symlib's standard output or error
};

void PrintTo(const HugeFileCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeFile : public TempDirTest, public ::testing::WithParamInterface<HugeFileCase> {};

TEST_P(HugeFile, IsJudgedByItsFirstBytesInBoundedMemory) {
    if (kSanitized)
        GTEST_SKIP() << "no address-space limit under the sanitizers";
    const HugeFileCase& c = GetParam();
    const std::string file = path("huge");
    writeText(file, c.head);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::filesystem::resize_file(file, c.size);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "FILE" ? file : a == "OUT" ? path("out") : a);
    const MeasuredRun run = runSymlibMeasured(args, dir, kSymlibMemory);
    EXPECT_EQ(run.status, c.status) << run.error;
    EXPECT_NE((run.output + run.error).find(c.says), std::string::npos) << run.output << run.error;
    // Tens of megabytes at most: what symlib takes to start and a piece of the file.
    EXPECT_LT(run.peakKb, 32 * 1024);
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

constexpr std::uint64_t kGiB = 1ull << 30;
const std::string kJsonHead = R"({"format": "symlib library", "version": 1, "elements": [)";

INSTANTIATE_TEST_SUITE_P(
    Files, HugeFile,
    ::testing::Values(
        HugeFileCase{"import_of_a_nul",
                     {"import", "FILE", "-o", "OUT"},
                     "",
                     3 * kGiB,
                     2,
                     "at line 1, column 1 (byte 0): a NUL byte"},
        HugeFileCase{"import_of_a_nul_after_the_head",
                     {"import", "FILE", "-o", "OUT"},
                     kJsonHead,
                     3 * kGiB,
                     2,
                     "(byte 56): a NUL byte"},
        HugeFileCase{"check_of_damage_at_byte_2",
                     {"check", "FILE"},
                     std::string("\x01\x00", 2) + std::string(24, 'A'),
                     2 * kGiB,
                     2,
                     "damaged: the type name of element 1 has no terminating 0 at byte 2"},
        HugeFileCase{"list_of_one_element_and_zeros", {"list", "FILE"}, "", 2 * kGiB, 0, "\n1 "},
        HugeFileCase{"check_of_one_element_and_zeros",
                     {"check", "FILE"},
                     "",
                     2 * kGiB,
                     1,
                     "2147483602 bytes after the last element are not part of the library"},
        HugeFileCase{"export_of_one_element_and_zeros",
                     {"export", "FILE", "--to", "json", "-o", "-"},
                     "",
                     2 * kGiB,
                     0,
                     R"("stringID": "")"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file longer than the system said when it was opened (the system's own files under
// /proc say they are empty) is refused as too large, not read on until memory runs out.
TEST_F(TempDirTest, AFileThatGrowsWhileItIsImportedIsTooLarge) {
    const MeasuredRun run =
        runSymlibMeasured({"import", "/proc/self/status", "-o", path("out")}, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.error, "symlib: /proc/self/status: too large: the file grew while it was read\n"
                         "symlib: " +
                             path("out") + ": not written\n");
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

// A file larger than the largest library (a sparse one, holding no data) is refused by every
// command from its size: at once, reading nothing of it.
TEST_F(TempDirTest, AFileLargerThanAnyLibraryIsRefusedFromItsSize) {
    const std::uint64_t size = std::uint64_t(library_format::kMaxFileBytes) + 1;
    ASSERT_TRUE(makeSparseFile(path("huge.sym"), size));
    const std::string reason = "symlib: " + path("huge.sym") + ": larger than " +
                               std::to_string(std::uint64_t(library_format::kMaxFileBytes)) +
                               " bytes, the largest library the format can describe\n";
    const std::vector<std::vector<std::string>> commands = {
        {"list", path("huge.sym")},
        {"list", path("huge.sym"), "--json"},
        {"check", path("huge.sym")},
        {"render", path("huge.sym"), "-o", path("out")},
        {"render", path("huge.sym"), "--sheet", "-o", path("out.png")},
        {"export", path("huge.sym"), "--to", "json", "-o", path("out.json")},
        {"export", path("huge.sym"), "--to", "kicad", "-o", path("out.kicad_sym")},
    };
    // What symlib holds for a library of one element, and what this process holds as it
    // starts symlib, which the system counts as the child's.
    writeBytes(path("small.sym"), fileOf({element("A", 2)}));
    const long smallKb = runSymlibMeasured({"check", path("small.sym")}, dir).peakKb;
    std::filesystem::remove(path("small.sym"));
    for (const auto& args : commands) {
        const MeasuredRun run = runSymlibMeasured(args, dir);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.error, reason) << args[0];
        EXPECT_EQ(run.output, "") << args[0];
        // Nothing of it was read: symlib held no more than it does for a small file.
        EXPECT_LT(run.peakKb, smallKb + 8 * 1024) << args[0];
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

} // namespace
