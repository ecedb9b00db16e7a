// symlib check: the loader's verdict on damaged files, the warnings for libraries that
// would draw badly, and the exit status of each.

#include <algorithm>
#include <ostream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "symlib/commands/check_command.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

struct DamagedCase {
    const char* name;
    Bytes file;
    const char* sentence; // names the byte where the damage begins
};

// Works on its own copy, so the shared constants stay whole. A `size` beyond the file's length
// would append zeros instead of cutting.
Bytes truncated(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

Bytes withByte(Bytes b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
}

// Overwrites zeros too, which is how a text loses its terminator. The range must lie inside the
// file.
Bytes filled(Bytes b, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        b[from + i] = 'x';
    return b;
}

// Two bytes of count, then two records of 44 bytes that start at 2 and 46 and end at 90. These
// constants stand ahead of kDamaged because initialisation within a source file runs in order, and
// the table copies from them.
const Bytes kTwo = fileOf({element("A", 4), element("B", 4)});
const Bytes kPins = fileOf({element("P", 4, {in(1), in(2), out(3)})});

const DamagedCase kDamaged[] = {
    {"empty", {}, "file ends before the element count at byte 0"},
    {"negative_count", {0xFF, 0xFF}, "element count -1 is negative at byte 0"},
    {"second_element_missing", truncated(kTwo, 46), "file ends inside element 2 of 2 at byte 46"},
    {"pins_cut_short", truncated(kPins, 2 + 40 + 4), "the 3 pins of element 1 at byte 42"},
    {"type_name_without_terminator", filled(kTwo, 2, 20),
     "the type name of element 1 has no terminating 0 at byte 2"},
    {"info_line_without_terminator", filled(kTwo, 2 + 44 + 22 + 8, 4),
     "the info line 3 of element 2 has no terminating 0 at byte 76"},
    {"count_beyond_the_records", withByte(kTwo, 0, 5),
     "file ends inside element 3 of 6 at byte 90"},
};

class DamagedFile : public TempDirTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsReportedWithItsOffsetAndExitStatus2) {
    writeBytes(path("lib.sym"), GetParam().file);
    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 2);
    // rfind from position 0 can match only at the start, so this checks how the output begins.
    EXPECT_EQ(check.out.rfind(path("lib.sym") + ": damaged: ", 0), 0u) << check.out;
    EXPECT_NE(check.out.find(GetParam().sentence), std::string::npos) << check.out;

    // The other commands refuse it too, on standard error, and write nothing.
    const Outcome list = runSymlib({"list", path("lib.sym")});
    EXPECT_EQ(list.status, 2);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("symlib: " + path("lib.sym") + ": damaged library: "),
              std::string::npos)
        << list.err;
    const Outcome json =
        runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")});
    EXPECT_EQ(json.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("lib.json")));
}

// Cases print as their names in test listings.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

// These become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempDirTest, UnreadableFilesAreErrorsOnStandardError) {
    const Outcome missing = runSymlib({"check", path("missing.sym")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "symlib: " + path("missing.sym") + ": cannot open: No such file or directory\n");

    const Outcome directory = runSymlib({"list", dir.string()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_EQ(directory.err.rfind("symlib: " + dir.string() + ": cannot open: ", 0), 0u)
        << directory.err;
}

// A name that is not a regular file is refused by what it is, at once, by every command
// that reads one: nothing is read from a device that never ends or a FIFO that may never
// be written.
TEST_F(TempDirTest, FilesThatAreNotRegularAreRefusedByKind) {
    // Opening a FIFO to read normally waits for a writer, and none comes here, so a command that
    // did so would hang the test.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(path("folder"));
    const std::pair<std::string, std::string> kinds[] = {
        {"/dev/zero", "a character device"},
        {path("fifo"), "a FIFO"},
        {path("folder"), "a directory"},
    };
    for (const auto& [file, kind] : kinds) {
        const std::string refusal = "symlib: " + file + ": cannot open: " + kind + "\n";
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", file},
              {"check", file},
              {"export", file, "--to", "json", "-o", path("out.json")},
              {"import", file, "-o", path("out.sym")}}) {
            const Outcome run = runSymlib(args);
            EXPECT_EQ(run.status, 2) << args[0] << " " << file;
            EXPECT_EQ(run.err, refusal) << args[0];
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(path("out.json")));
    EXPECT_FALSE(std::filesystem::exists(path("out.sym")));
}

struct WarningCase {
    const char* name;
    ElementData element;
    const char* warning; // as printed after "<file>: "
};

ElementData withText(int field, std::string text) {
    ElementData e = element("T", 4);
    if (field == 0)
        e.stringID = text;
    else if (field == 5)
        e.extInfo = text;
    else
        e.eInfo[std::size_t(field - 1)] = text;
    return e;
}

// Texts that end in a newline fix the end of the printed line too. Height 4 allows positions 0 to
// 4, so 5 and -1 are outside. In two_inputs_at_one_position pin 2 shares position 2 but is an
// output, so only pins 1 and 4 clash. 469 units at about 2.54 mm each just pass the 1189 mm sheet.
// The byte 0x1B is expected as a printed arrow, not as the start of a terminal escape sequence.
const WarningCase kWarnings[] = {
    {"height_zero", element("Z", 0),
     "element 1 (Z): height 0 is 0 or less, so the body has no height to draw"},
    {"height_negative", element("N", -2), "element 1 (N): height -2 is 0 or less"},
    {"pin_below_the_body", element("P", 4, {in(1), out(5)}),
     "element 1 (P): pin 2 (output) at position 5 lies outside the body, 0..4"},
    {"pin_above_the_body", element("P", 4, {in(-1)}),
     "element 1 (P): pin 1 (input) at position -1 lies outside the body, 0..4"},
    {"two_inputs_at_one_position", element("D", 4, {in(2), out(2), in(3), in(2)}),
     "element 1 (D): pins 1 and 4 are both inputs at position 2; schematic tools take them for "
     "one connection\n"},
    {"taller_than_a_sheet", element("L", 469),
     "element 1 (L): the symbol is 469 units tall, 1191 mm in KiCad, taller than its largest "
     "sheet (A0, 1189 mm)\n"},
    {"odd_is_input", element("I", 4, {{7, 1}}),
     "element 1 (I): pin 1 has IsInput 7, neither 1 (input) nor 0 (output); it is drawn as an "
     "output"},
    {"control_byte_in_the_type_name", withText(0, "a\x1b[2J"),
     "element 1 (a←[2J): the type name holds the byte 0x1B, which is not printable"},
    {"delete_byte_in_an_info_line", withText(3, "\x7f"),
     "element 1 (T): the info line 3 holds the byte 0x7F, which is not printable"},
    {"control_byte_in_the_additional_field", withText(5, "\t"),
     "element 1 (T): the additional field holds the byte 0x09, which is not printable"},
};

class Warning : public TempDirTest, public ::testing::WithParamInterface<WarningCase> {};

// An element that draws no warning comes first, so the case becomes element 2 and the single
// warning in the summary is its own.
TEST_P(Warning, IsPrintedAndGivesExitStatus1) {
    writeBytes(path("lib.sym"), fileOf({element("fine", 4, {in(0), out(4)}), GetParam().element}));
    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 1);
    std::string warning = GetParam().warning;
    // 9 is the length of "element 1". A case without that text would make find return npos and
    // replace throw.
    warning.replace(warning.find("element 1"), 9, "element 2");
    EXPECT_NE(check.out.find(path("lib.sym") + ": " + warning), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(": well-formed, 2 elements, 1 warning\n"), std::string::npos)
        << check.out;
}

// Cases print as their names in test listings.
void PrintTo(const WarningCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Libraries, Warning, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempDirTest, CleanLibraryChecksWithExitStatus0) {
    // Pins on the body's edges, an input and an output at one position, odd characters that
    // are printable: nothing to warn of.
    writeBytes(path("lib.sym"),
               fileOf({element("edge", 4, {in(0), out(0), in(4), out(4)}, "\xb0", "\xff")}));
    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, path("lib.sym") + ": well-formed, 1 element, no warnings\n");
    EXPECT_EQ(check.err, "");
}

// Warnings are printed as they are found and never kept: a library whose every pin draws
// badly prints a few lines a kind and element, a line counting the rest, and the check
// holds no more memory than listing the same library.
TEST_F(TempDirTest, WarningFloodPrintsAFewLinesAndStaysFlat) {
    constexpr int kElements = 32, kPins = 32767;
    // Each pin earns three warnings: IsInput 7 is neither 1 nor 0, position 9 is outside 0..4, and
    // the position is already taken, except for the first pin. That makes 3 * 32767 - 1 = 98300
    // for an element and 3145600 for all 32.
    ElementData flood = element("FLOOD", 4, std::vector<PinData>(kPins, PinData{7, 9}));
    writeBytes(path("lib.sym"), fileOf(LibraryData(kElements, flood)));

    // list loads the same file, so its peak memory is the yardstick for check, which must stay
    // less than 16 MB above it.
    const MeasuredRun check = runSymlibMeasured({"check", path("lib.sym")}, dir);
    const MeasuredRun list = runSymlibMeasured({"list", path("lib.sym")}, dir);
    EXPECT_EQ(check.status, 1);
    ASSERT_EQ(list.status, 0);

    // Looking at the last element shows that the limit starts afresh for each one.
    const std::string lead = path("lib.sym") + ": element 32 (FLOOD): ";
    const std::string more = std::to_string(kPins - symlib::kLinesPerKind);
    // Pin 3 printed and pin 4 not puts the limit at three lines a kind. The third repeat is pins 1
    // and 4, because the first pin repeats nothing; hence the last remainder is one smaller.
    for (const std::string& line :
         {lead + "pin 3 has IsInput 7, neither 1 (input) nor 0 (output)",
          lead + "pin 3 (output) at position 9 lies outside the body, 0..4",
          lead + "pins 1 and 4 are both outputs at position 9",
          lead + "and " + more + " more pins with an IsInput neither 1 nor 0\n",
          lead + "and " + more + " more pins outside the body\n",
          lead + "and " + std::to_string(kPins - 1 - symlib::kLinesPerKind) +
              " more pins at a position another pin of their side holds\n"})
        EXPECT_NE(check.output.find(line), std::string::npos) << line;
    EXPECT_EQ(check.output.find(lead + "pin 4 "), std::string::npos);
    // Each element has three kinds, each with its limit of lines and one for the rest, and the
    // summary adds one: 32 * 3 * 4 + 1 = 385.
    EXPECT_EQ(std::count(check.output.begin(), check.output.end(), '\n'),
              kElements * 3 * (symlib::kLinesPerKind + 1) + 1);
    EXPECT_NE(check.output.find(": well-formed, 32 elements, " +
                                std::to_string(kElements * (3 * kPins - 1)) + " warnings\n"),
              std::string::npos);

    // Three million warnings kept as text would take hundreds of megabytes.
    EXPECT_LT(check.peakKb, list.peakKb + 16 * 1024)
        << "check " << check.peakKb << " KB, list " << list.peakKb << " KB";
}

// Notes are limited the same way, per element.
TEST_F(TempDirTest, NotesOfOneElementAreLimitedToo) {
    Bytes file = fileOf({element("A", 4), element("B", 4)});
    const std::size_t second = 2 + 44;
    // In a record without pins the type name starts at 0, the info lines at 22, 26, 30 and 34, and
    // the additional field at 40. The name's terminator is at 1 and the empty texts have theirs in
    // their first byte, so each x lands just past one.
    for (std::size_t field : {2, 23, 27, 31, 35, 41}) // after each text's terminator
        file[second + field] = 'x';
    writeBytes(path("lib.sym"), file);
    const Outcome check = runSymlib({"check", path("lib.sym")});
    EXPECT_EQ(check.status, 0);
    const std::string note = path("lib.sym") + ": note: ";
    EXPECT_NE(check.out.find(note + "the info line 2 of element 2 has bytes other than 0"),
              std::string::npos)
        << check.out;
    EXPECT_EQ(check.out.find("the info line 3 of element 2"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(note + "element 2: and 3 more texts with bytes other than 0 after "
                                    "their terminator\n"),
              std::string::npos)
        << check.out;
}

} // namespace
