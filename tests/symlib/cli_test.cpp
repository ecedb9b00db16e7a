// The command line of symlib: help, version, usage errors (exit 2) in plain words, "-" for
// standard output, the list as the user reads it, files that cannot be written, git's view
// of a library, and the progress bar's line.

#include <ostream>
#include <sstream>

#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/draw/cp866.h"
#include "symlib/outputs/progress.h"
#include "symlib_fixtures.h"

namespace {

using namespace symlib_test;

// The version comes from the built program, and the help from runSymlib in this process. The
// version text is compared whole, so a changed SYMLIB_VERSION reaches both sides only if the
// program was built with the same one.
TEST_F(TempDirTest, HelpAndVersion) {
    const Outcome version = runSymlibProgram({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("symlib ") + SYMLIB_VERSION + "\n");

    const Outcome help = runSymlib({"--help"});
    EXPECT_EQ(help.status, 0);
    // The two blanks before each name tie the match to the indented command list. A command
    // mentioned in running prose after a single blank does not satisfy it.
    for (const char* command :
         {"list", "check", "render", "export", "import", "find", "pick", "merge", "diff"})
        EXPECT_NE(help.out.find(std::string("  ") + command), std::string::npos) << command;

    const Outcome renderHelp = runSymlib({"render", "--help"});
    EXPECT_EQ(renderHelp.status, 0);
    for (const char* option : {"--scale", "--format", "--element", "--sheet", "--output"})
        EXPECT_NE(renderHelp.out.find(option), std::string::npos) << option;

    // The export's help advises splitting a very large library for KiCad.
    const Outcome exportHelp = runSymlib({"export", "--help"});
    EXPECT_EQ(exportHelp.status, 0);
    for (const char* option : {"--reference", "--footprint", "--split", "lepton"})
        EXPECT_NE(exportHelp.out.find(option), std::string::npos) << option;
    // The leading line break pins the sentence to the start of a line, so the help must neither
    // indent it nor fold it into another paragraph.
    EXPECT_NE(exportHelp.out.find("\nA very large library is better split for KiCad"),
              std::string::npos)
        << exportHelp.out;
}

// The real program exits with its command's status and keeps its two streams apart: the
// report on standard output, complaints on standard error.
TEST_F(TempDirTest, TheProgramExitsWithItsCommandsStatus) {
    // Three inputs for check's three statuses: an ordinary library gives 0, one with an element
    // 32767 high gives 1, and two bytes that cannot be read as a library give 2.
    writeBytes(path("clean.sym"), fileOf({element("A", 4, {in(1), out(2)})}));
    writeBytes(path("tall.sym"), fileOf({element("T", 32767)}));
    writeBytes(path("damaged.sym"), Bytes{0xFF, 0xFF});
    struct Run {
        std::vector<std::string> args;
        int status;
        bool says, complains; // something on standard output, on standard error
    };
    // The same damaged file goes to different streams. For check the damage is its result, so it
    // goes into the report on standard output; for list it is a failure, so standard output stays
    // empty and the complaint goes to standard error. Both exit with 2.
    const Run runs[] = {
        {{"check", path("clean.sym")}, 0, true, false},
        {{"check", path("tall.sym")}, 1, true, false},
        {{"check", path("damaged.sym")}, 2, true, false},
        {{"list", path("damaged.sym")}, 2, false, true},
        {{"list", path("missing.sym")}, 2, false, true},
        {{"frobnicate"}, 2, false, true},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.args[0] + " " + r.args.back());
        const Outcome run = runSymlibProgram(r.args, dir);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(!run.out.empty(), r.says) << run.out;
        EXPECT_EQ(!run.err.empty(), r.complains) << run.err;
        // The same as the command line run in this process.
        const Outcome inProcess = runSymlib(r.args);
        // Most tests here call runSymlib, which starts no process. This agreement in status and in
        // both streams is what lets their results speak for the real program as well.
        EXPECT_EQ(inProcess.status, run.status);
        EXPECT_EQ(inProcess.out, run.out);
        EXPECT_EQ(inProcess.err, run.err);
    }
}

// Usage errors: exit 2, nothing on standard output, and a reason on standard error; where
// `said` is given, that is the first line, in plain words: the command or option and what
// is wrong with it, never the parser's own terms or a bound of 300 digits.
struct UsageCase {
    // It becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> args;
    // A row may leave this out. It is then empty, and the test checks just the "symlib: " start
    // and the pointer to the help, not the exact wording.
    std::string said = {};
};

// The test turns the exact words "lib.sym" and "out" into paths in its temporary folder. Other
// words, such as "-", "x" or "lib.json", reach the command as written, so a new row that needs a
// readable library must call it "lib.sym".
const UsageCase kUsage[] = {
    {"no_command", {}, "symlib: no command given"},
    {"unknown_command", {"frobnicate"}, "symlib: unknown command 'frobnicate'"},
    {"unknown_command_with_library", {"draw", "lib.sym"}, "symlib: unknown command 'draw'"},
    {"unknown_command_before_options",
     {"frobnicate", "--json"},
     "symlib: unknown command 'frobnicate'"},
    {"no_library", {"list"}},
    {"unknown_option", {"list", "lib.sym", "--colour"}},
    {"scale_zero",
     {"render", "lib.sym", "-o", "out", "--scale", "0"},
     "symlib: --scale: 0 is not a grid step; the step goes from 1 to 99 pixels"},
    {"scale_100",
     {"render", "lib.sym", "-o", "out", "--scale", "100"},
     "symlib: --scale: 100 is not a grid step; the step goes from 1 to 99 pixels"},
    {"scale_not_a_number",
     {"render", "lib.sym", "-o", "out", "--scale", "ten"},
     "symlib: --scale: 'ten' is not a whole number"},
    {"format_jpeg", {"render", "lib.sym", "-o", "out", "--format", "jpeg"}},
    {"element_zero",
     {"render", "lib.sym", "-o", "out", "--element", "0"},
     "symlib: --element: 0 is not an element number; elements are numbered from 1"},
    {"element_negative",
     {"render", "lib.sym", "-o", "out", "--element", "-3"},
     "symlib: --element: -3 is not an element number; elements are numbered from 1"},
    {"element_past_any_number",
     {"render", "lib.sym", "-o", "out", "--element", "99999999999999999999999"},
     "symlib: --element: 99999999999999999999999 is not an element number; elements are "
     "numbered from 1"},
    {"element_not_a_number",
     {"render", "lib.sym", "-o", "out", "--element", "2x"},
     "symlib: --element: '2x' is not a whole number"},
    {"sheet_and_element",
     {"render", "lib.sym", "-o", "out", "--sheet", "--element", "1"},
     "symlib: render: --sheet draws every element, so it takes no --element"},
    {"pictures_to_standard_output",
     {"render", "lib.sym", "-o", "-"},
     "symlib: render: standard output (-o -) takes one picture: the sheet of --sheet; pictures "
     "of elements go to a directory"},
    {"render_without_output", {"render", "lib.sym"}},
    {"export_without_format", {"export", "lib.sym", "-o", "x"}},
    {"export_to_csv", {"export", "lib.sym", "--to", "csv", "-o", "x"}},
    {"json_with_reference",
     {"export", "lib.sym", "--to", "json", "-o", "out", "--reference", "DD"},
     "symlib: export: JSON keeps the library as it is, so it takes no --reference, "
     "--footprint, --pin-length or --native"},
    {"json_with_footprint",
     {"export", "lib.sym", "--to", "json", "-o", "out", "--footprint", "DIP14"},
     "symlib: export: JSON keeps the library as it is, so it takes no --reference, "
     "--footprint, --pin-length or --native"},
    {"json_with_pin_length",
     {"export", "lib.sym", "--to", "json", "-o", "out", "--pin-length", "2"},
     "symlib: export: JSON keeps the library as it is, so it takes no --reference, "
     "--footprint, --pin-length or --native"},
    {"json_native",
     {"export", "lib.sym", "--to", "json", "-o", "out", "--native"},
     "symlib: export: JSON keeps the library as it is, so it takes no --reference, "
     "--footprint, --pin-length or --native"},
    {"pin_length_zero",
     {"export", "lib.sym", "--to", "kicad", "-o", "out", "--pin-length", "0"},
     "symlib: --pin-length: 0 is not a pin length; pins are 1 to 10 grid units long"},
    {"empty_reference",
     {"export", "lib.sym", "--to", "kicad", "-o", "out", "--reference", ""},
     "symlib: --reference: a reference prefix cannot be empty"},
    {"reference_with_a_question_mark",
     {"export", "lib.sym", "--to", "lepton", "-o", "out", "--reference", "U?"},
     "symlib: --reference: a reference prefix holds no blanks, control codes or any of "
     "\"'\\/:<>?*|={}~^$#,;"},
    {"reference_with_a_blank",
     {"export", "lib.sym", "--to", "kicad", "-o", "out", "--reference", "D D"}},
    {"footprint_with_a_line_break",
     {"export", "lib.sym", "--to", "lepton", "-o", "out", "--footprint", "DIP\n14"},
     "symlib: --footprint: a footprint holds no control codes, line breaks or braces"},
    {"footprint_with_a_text_variable",
     {"export", "lib.sym", "--to", "kicad", "-o", "out", "--footprint", "${FOOTPRINT}"},
     "symlib: --footprint: a footprint holds no control codes, line breaks or braces"},
    {"split_zero",
     {"export", "lib.sym", "--to", "kicad", "-o", "out", "--split", "0"},
     "symlib: --split: 0 is not a number of symbols; a part holds at least 1"},
    {"split_json",
     {"export", "lib.sym", "--to", "json", "-o", "out", "--split", "2"},
     "symlib: export: --split divides a KiCad library; it is for --to kicad"},
    {"split_to_standard_output",
     {"export", "lib.sym", "--to", "kicad", "-o", "-", "--split", "2"},
     "symlib: export: --split writes numbered files, so it takes a file name, not standard "
     "output (-o -)"},
    {"lepton_to_standard_output",
     {"export", "lib.sym", "--to", "lepton", "-o", "-"},
     "symlib: export: --to lepton writes a file per symbol into a directory, not to standard "
     "output (-o -)"},
    {"import_without_output", {"import", "lib.json"}},
};

// GoogleTest builds a new fixture object for each row, so the library written for one case and
// anything its command leaves behind do not carry over to the next.
class UsageError : public TempDirTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageError, ExitsWith2AndSaysWhy) {
    // The library exists and is readable, so a row that names it cannot fail merely because its
    // input is missing. The refusal has to come from the command line.
    writeBytes(path("lib.sym"), fileOf({element("A", 4)}));
    // GetParam() gives a const reference into the table, so the words are copied before the paths
    // are put in.
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "lib.sym" || a == "out")
            a = path(a);
    const Outcome run = runSymlib(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Searching backwards from position 0 can match only at position 0, so this asks whether the
    // text starts with "symlib: " without scanning the rest. The other rfind(..., 0) tests here
    // work the same way.
    EXPECT_EQ(run.err.rfind("symlib: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("symlib --help"), std::string::npos) << run.err;
    if (!GetParam().said.empty()) {
        // The whole of standard error is compared, not just its first line, so a second message or
        // a parser's own text after the reason fails the case.
        EXPECT_EQ(run.err,
                  GetParam().said + "\nRun 'symlib --help' for the commands and their options.\n");
    }
    // A refused command line must leave no output behind: the options have to be judged before the
    // output directory or file is created.
    EXPECT_FALSE(std::filesystem::exists(path("out")));
}

// Cases print as their names in test listings.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

// The generator supplies the suffix, so a case can be run alone by name, as in
// Commands/UsageError.ExitsWith2AndSaysWhy/scale_zero, and adding a row does not rename the others
// as a running number would.
INSTANTIATE_TEST_SUITE_P(Commands, UsageError, ::testing::ValuesIn(kUsage),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command whose output is one file writes it to standard output for "-": the same
// bytes as the file, and no file named "-".
struct StandardOutputCase {
    const char* name;
    std::vector<std::string> args; // "OUT" stands for the output's name
};

const StandardOutputCase kStandardOutput[] = {
    {"export_json", {"export", "lib.sym", "--to", "json", "-o", "OUT"}},
    {"export_kicad", {"export", "lib.sym", "--to", "kicad", "-o", "OUT"}},
    {"list_json", {"list", "lib.sym", "--json", "-o", "OUT"}},
    {"list_text", {"list", "lib.sym", "-o", "OUT"}},
    {"sheet_png", {"render", "lib.sym", "--sheet", "-o", "OUT"}},
    {"sheet_svg", {"render", "lib.sym", "--sheet", "--format", "svg", "-o", "OUT"}},
    {"import", {"import", "lib.json", "-o", "OUT"}},
    {"pick", {"pick", "lib.sym", "2,1", "-o", "OUT"}},
    {"merge", {"merge", "lib.sym", "lib.sym", "-o", "OUT"}},
};

class StandardOutput : public TempDirTest,
                       public ::testing::WithParamInterface<StandardOutputCase> {};

TEST_P(StandardOutput, DashWritesTheFileToStandardOutput) {
    // The first name is Cyrillic and is stored in code page 866, so the comparison also covers
    // text that needs conversion on its way out, not just ASCII.
    writeBytes(path("lib.sym"),
               fileOf({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&"),
                       element("TM2", 6, {in(1), out(5)}, "S")}));
    // Only the import case reads this file, but it is made for each case. An assertion stops the
    // test here, since a later failure of import would otherwise hide the real cause.
    ASSERT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}).status,
              0);
    // Builds the row's command line for a given output, so both runs differ in that one word. With
    // "-" the word "OUT" becomes a bare "-", while "lib.sym" still becomes a full path.
    auto withOutput = [&](const std::string& output) {
        std::vector<std::string> args = GetParam().args;
        for (std::string& a : args)
            a = a == "OUT" ? output : a == "lib.sym" || a == "lib.json" ? path(a) : a;
        return args;
    };
    // The file is written by the command line in this process and the stream by the real program,
    // so equal bytes also show that nothing on the way to the program's standard output alters
    // them.
    const Outcome toFile = runSymlib(withOutput(path("out.file")));
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    // The real program's own standard output.
    const Outcome toStdout = runSymlibProgram(withOutput("-"), dir);
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.err, "");
    EXPECT_FALSE(toStdout.out.empty());
    // Comparing inside EXPECT_TRUE keeps a failure short: EXPECT_EQ would print both texts in
    // full, and for the PNG sheet those are binary data.
    EXPECT_TRUE(toStdout.out == readText(path("out.file")));
    EXPECT_FALSE(std::filesystem::exists("-"));
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StandardOutputCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const StandardOutputCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, StandardOutput, ::testing::ValuesIn(kStandardOutput),
                         [](const auto& info) { return std::string(info.param.name); });

// Every command that writes to standard output says so when it cannot, check's report
// included, and exits 2.
TEST_F(TempDirTest, AFullStandardOutputIsAnErrorOfEveryCommand) {
    writeBytes(path("lib.sym"), fileOf({element("TM2", 6, {in(1), out(5)}, "S")}));
    // Differs from lib.sym in the element's name, so that diff has a difference to print. The
    // names in lib.sym likewise contain the "TM" that find looks for.
    writeBytes(path("other.sym"), fileOf({element("TM9", 6, {in(1), out(5)}, "S")}));
    ASSERT_EQ(runSymlib({"export", path("lib.sym"), "--to", "json", "-o", path("lib.json")}).status,
              0);
    const std::vector<std::vector<std::string>> commands = {
        {"check", path("lib.sym")},
        {"list", path("lib.sym")},
        {"list", path("lib.sym"), "--json"},
        {"export", path("lib.sym"), "--to", "kicad", "-o", "-"},
        {"render", path("lib.sym"), "--sheet", "-o", "-"},
        {"import", path("lib.json"), "-o", "-"},
        {"find", path("lib.sym"), "TM"},
        {"pick", path("lib.sym"), "1", "-o", "-"},
        {"merge", path("lib.sym"), path("lib.sym"), "-o", "-"},
        {"diff", path("lib.sym"), path("other.sym")},
        {"--help"},
        {"export", "--help"},
        {"--version"},
    };
    for (const auto& args : commands) {
        // The command goes through the shell because the test needs a redirection to a device.
        // Each word is quoted separately, so blanks or special characters in the temporary path do
        // not split it.
        std::string command = shellQuoted(SYMLIB_BINARY);
        for (const std::string& a : args)
            command += " " + shellQuoted(a);
        // On Linux /dev/full opens normally and fails each write with "no space left". The error
        // therefore appears only when data is really written or flushed, and a program that
        // ignores the result of its last flush would still exit with 0.
        command += " >/dev/full 2>" + shellQuoted(path("err.txt"));
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code: an exit with 2 comes back as 512
        // on Linux. WEXITSTATUS has a meaning only after WIFEXITED has confirmed a normal exit.
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << args[0];
        // The exact match requires one message, not one for each failed write, and the same
        // wording from each command.
        EXPECT_EQ(readText(path("err.txt")), "symlib: standard output: cannot write\n") << args[0];
    }
}

// Output names that name no file or folder are refused as they stand, before anything is
// written: never the current folder for "", never hidden parts named "._1" for ".".
TEST_F(TempDirTest, OutputNamesThatAreNoNamesAreRefused) {
    // Three elements, so that --split 1 would need three files. With fewer elements than that
    // limit allows, the export would take the path of a single whole file instead.
    writeBytes(path("lib.sym"), fileOf({element("A", 4), element("B", 4), element("C", 4)}));
    struct NoName {
        std::vector<std::string> args;
        std::string err;
    };
    // Two kinds of refusal are told apart. Outputs that are directories (render, lepton) report
    // that the directory cannot be created; outputs that are files report "Is a directory", also
    // for "" and for a name ending in a slash.
    const NoName cases[] = {
        {{"render", "lib.sym", "-o", ""},
         "symlib: : cannot create the directory: No such file or directory\n"},
        {{"export", "lib.sym", "--to", "lepton", "-o", ""},
         "symlib: : cannot create the directory: No such file or directory\n"},
        {{"export", "lib.sym", "--to", "kicad", "--split", "1", "-o", "."},
         "symlib: .: cannot create: Is a directory\n"},
        {{"export", "lib.sym", "--to", "kicad", "--split", "1", "-o", ""},
         "symlib: : cannot create: Is a directory\n"},
        {{"export", "lib.sym", "--to", "kicad", "--split", "1", "-o", "parts/"},
         "symlib: parts/: cannot create: Is a directory\n"},
        {{"export", "lib.sym", "--to", "json", "-o", ""},
         "symlib: : cannot create: Is a directory\n"},
    };
    for (const NoName& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 2]);
        const Outcome run = runSymlib(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        // A directory is listed in no fixed order, so the names go into a set. Comparing the whole
        // set also catches hidden files and empty folders, which a check for one expected name
        // would miss.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{"lib.sym"});
    }
}

// A command's --help ends with its own examples, and only those.
TEST_F(TempDirTest, EachCommandsHelpShowsItsOwnExamples) {
    for (const char* command :
         {"list", "check", "render", "export", "import", "find", "pick", "merge", "diff"}) {
        SCOPED_TRACE(command);
        const Outcome help = runSymlib({command, "--help"});
        EXPECT_EQ(help.status, 0);
        std::istringstream lines(help.out);
        int examples = 0;
        for (std::string line; std::getline(lines, line);) {
            // An example is recognised by its form alone: two blanks, then "symlib ". Help text of
            // another form is skipped, so an example indented differently would not be counted.
            if (line.rfind("  symlib ", 0) != 0)
                continue;
            ++examples;
            // The blank after the command makes it a whole word, so a longer command that merely
            // begins with the same letters does not pass for it.
            EXPECT_EQ(line.rfind("  symlib " + std::string(command) + " ", 0), 0u) << line;
        }
        // Without this, a help text with no examples would pass, as the loop above would have
        // nothing to check.
        EXPECT_GE(examples, 1);
    }
}

// A git repository in `repo` where git reads libraries through symlib as `config` says (a
// `git config` command's words), holding `library` as lib.sym in its one commit: the
// command that runs git there, symlib on the PATH.
std::string committedRepository(const std::string& repo, const std::string& config,
                                const Bytes& library) {
    std::filesystem::create_directories(repo);
    // The attribute only names a diff driver, "symlib", for *.sym files. What the driver does
    // comes from the diff.symlib.* setting in `config`, so the two must keep the same name.
    writeText(repo + "/.gitattributes", "*.sym diff=symlib\n");
    writeBytes(repo + "/lib.sym", library);
    // The prefix ends in "git ", ready for a subcommand. The PATH assignment stands before git, so
    // git and the programs it starts both see it. The folder is quoted, but $PATH stays outside
    // the quotes for the shell to expand.
    const std::string git = "cd " + shellQuoted(repo) + " && PATH=" +
                            shellQuoted(std::filesystem::path(SYMLIB_BINARY).parent_path()) +
                            ":$PATH git ";
    const std::string quiet = " >/dev/null 2>&1";
    // The order matters: config and add need the repository that init makes, and commit needs the
    // added files. The name and address are given with -c, so the commit works on a machine where
    // git has no identity set.
    for (const std::string& command :
         {std::string("init -q"), "config " + config, std::string("add ."),
          std::string("-c user.name=t -c user.email=t@example.org commit -q -m one")})
        EXPECT_EQ(std::system((git + command + quiet).c_str()), 0) << command;
    return git;
}

// The README's recipe for reading library changes in `git diff` as the JSON form, in a
// real repository.
TEST_F(TempDirTest, GitDiffShowsLibrariesAsTextThroughTheJsonForm) {
    const std::string repo = path("repo");
    const std::string git =
        committedRepository(repo, "diff.symlib.textconv 'symlib export --to json -o -'",
                            fileOf({element("OLD", 4, {in(1)})}));
    // The change is left uncommitted and unstaged, so a plain `git diff` compares this file with
    // the committed one. git runs the textconv command once for each side, with a file name added
    // at its end, and compares what the two runs print.
    writeBytes(repo + "/lib.sym", fileOf({element("NEW", 4, {in(1)})}));
    // Without --exit-code, `git diff` exits with 0 even when it finds differences, so another
    // status means that git or the text conversion failed. Errors go into the same file and show
    // up in the failure message.
    ASSERT_EQ(std::system((git + "diff >" + shellQuoted(path("diff.txt")) + " 2>&1").c_str()), 0);
    const std::string diff = readText(path("diff.txt"));
    // The removed and the added line must be neighbours, so the change of name appears as one
    // changed line of JSON and not as a rewritten element.
    EXPECT_NE(diff.find("\n-      \"stringID\": \"OLD\",\n+      \"stringID\": \"NEW\",\n"),
              std::string::npos)
        << diff;
    // git prints this phrase instead of lines when it treats a file as binary, which is what a
    // driver that was not applied would lead to.
    EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;
}

// The examples of --help run as written, in their order, on the sample library: each
// succeeds, diff finding differences.
TEST_F(TempDirTest, EveryExampleOfTheHelpRunsAsWritten) {
    // The examples name their files relative to the folder they run in, so the sample library is
    // imported there as lib.sym. They share that folder, and a later example can use what an
    // earlier one wrote.
    ASSERT_EQ(runSymlib({"import", SYMED_DATA_DIR "/sample.json", "-o", path("lib.sym")}).status,
              0);
    // The KiCad import's example reads KiCad's own 74xx library, which the set-up installs.
    std::filesystem::copy_file("/usr/share/kicad/symbols/74xx.kicad_sym", path("74xx.kicad_sym"));
    const std::string folder = std::filesystem::path(SYMLIB_BINARY).parent_path().string();
    std::istringstream lines(runSymlib({"--help"}).out);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  symlib ", 0) != 0)
            continue;
        ++examples;
        // Cuts the two blanks of the indent: "  symlib list ..." becomes "symlib list ...", which
        // is also the form the tests for diff and import below compare with.
        const std::string example = line.substr(2);
        SCOPED_TRACE(example);
        // The example is put in unquoted on purpose, so the shell splits it and handles its quotes
        // as it would for a user. The folder at the front of PATH makes "symlib" the program under
        // test, and /dev/null as input keeps a command from waiting for the keyboard.
        const std::string command = "cd " + shellQuoted(dir.string()) +
                                    " && PATH=" + shellQuoted(folder) + ":$PATH " + example +
                                    " </dev/null >/dev/null 2>" + shellQuoted(path("err.txt"));
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        // diff finds the libraries different; a KiCad or Lepton import drops what the
        // library cannot hold (pin names, footprints), saying so.
        const bool differs =
            example.rfind("symlib diff ", 0) == 0 ||
            (example.rfind("symlib import ", 0) == 0 && example.find(".json") == std::string::npos);
        // Status 1 is expected from diff and from an import whose example mentions no ".json"; the
        // rest must give 0. An example that fails outright with 2 fits neither.
        EXPECT_EQ(WEXITSTATUS(raw), differs ? 1 : 0) << readText(path("err.txt"));
    }
    // Guards the pattern above: if the help changed its indent, no line would match and the test
    // would otherwise pass without running anything.
    EXPECT_GE(examples, 10);
}

// The README's recipe for `git diff` of libraries through symlib diff, as git's own diff
// driver: a changed library and an added one, in a real repository.
TEST_F(TempDirTest, GitDiffComparesLibrariesThroughSymlibDiff) {
    // git calls such a driver with the path, the old file, its hash and mode, then the new file,
    // its hash and mode. Hence $1 is the name shown, and $2 and $5 are the files compared; the
    // closing word symlib-diff fills $0. The test `[ $? = 1 ]` turns diff's "differences found"
    // into success, since git stops when a driver fails, while status 2 still counts as failure.
    const std::string repo = path("repo");
    const std::string quiet = " >/dev/null 2>&1";
    // As the README gives it.
    const std::string git = committedRepository(
        repo,
        "diff.symlib.command 'sh -c '\\''echo \"diff $1\"; symlib diff \"$2\" \"$5\" || "
        "[ $? = 1 ]'\\'' symlib-diff'",
        fileOf({element("A", 4), element("OLD", 4, {in(1)})}));
    writeBytes(repo + "/lib.sym",
               fileOf({element("NEW", 2), element("A", 4), element("OLD", 6, {in(1)})}));
    writeBytes(repo + "/more.sym", fileOf({element("M", 1)}));
    // `git diff` does not show untracked files. With -N the file is entered in the index without
    // its content, so it appears as an added one. git then passes /dev/null as the old side, and
    // diff has to take that as a library with no elements.
    ASSERT_EQ(std::system((git + "add -N more.sym" + quiet).c_str()), 0);
    ASSERT_EQ(std::system((git + "diff >" + shellQuoted(path("diff.txt")) + " 2>&1").c_str()), 0);
    // Elements are matched by name, not by position. NEW at the front moves A from 1 to 2, which
    // is not reported, and OLD from 2 to 3, which is mentioned only because its height changed
    // from 4 to 6.
    EXPECT_EQ(readText(path("diff.txt")), "diff lib.sym\n"
                                          "added: element 1 (NEW)\n"
                                          "changed: element 2 (OLD), now element 3\n"
                                          "  height: 4 -> 6\n"
                                          "diff more.sym\n"
                                          "added: element 1 (M)\n");
}

// Covers the text list and its JSON form on the same three elements: a Cyrillic name, a negative
// height with additional text, and a name holding a terminal escape sequence.
TEST_F(TempDirTest, ListShowsOneAlignedLinePerElement) {
    writeBytes(path("lib.sym"),
               fileOf({element(cp866::fromUtf8("К155ЛА3"), 4, {in(1), in(3), out(2)}, "", "&"),
                       element("TM2", -6, {in(1), {7, 5}}, cp866::fromUtf8("Ж")),
                       element("esc\x1b[2J", 3)}));
    const Outcome list = runSymlib({"list", path("lib.sym")});
    EXPECT_EQ(list.status, 0);
    // Columns are aligned by characters, not bytes: К155ЛА3 is 7 characters but 10 bytes in UTF-8,
    // and is padded to the 9 of "type name". The escape character is shown as an arrow, so a name
    // cannot control the terminal. The raw pin {7, 5} counts as an output, and a row without
    // additional text ends without trailing blanks.
    EXPECT_EQ(list.out, "#  type name  height  inputs  outputs  additional\n"
                        "1  К155ЛА3         4       2        1\n"
                        "2  TM2            -6       1        1  Ж\n"
                        "3  esc←[2J         3       0        0\n");

    const Outcome json = runSymlib({"list", "--json", path("lib.sym")});
    EXPECT_EQ(json.status, 0);
    // Pins the opening of the document, with its format name and version number, which a program
    // reading the list would look at first.
    EXPECT_EQ(json.out.rfind(
                  "{\n  \"format\": \"symlib list\",\n  \"version\": 1,\n  \"elements\": [\n", 0),
              0u)
        << json.out;
    EXPECT_NE(
        json.out.find("\"index\": 2,\n      \"stringID\": \"TM2\",\n      \"eHight\": -6,\n"
                      "      \"inputs\": 1,\n      \"outputs\": 1,\n      \"extInfo\": \"Ж\""),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"stringID\": \"esc\\u001b[2J\""), std::string::npos) << json.out;
}

// --reference and --footprint go into every symbol of both schematic exports; --split
// divides a KiCad library into numbered files of at most N symbols, which keep the names
// they have in the whole library, and leaves one library whole when it is no larger.
TEST_F(TempDirTest, ExportOptionsForSchematicTools) {
    // All five elements share one name, so the export has to make the symbol names unique. That is
    // what later shows whether a part numbers its symbols by the whole library or starts afresh.
    LibraryData library;
    for (int i = 0; i < 5; ++i)
        library.push_back(element("A", 2, {in(1)}));
    writeBytes(path("lib.sym"), fileOf(library));
    const std::vector<std::string> fields = {"--reference", "DD", "--footprint",
                                             "Package_DIP:DIP-14_W7.62mm"};
    // Puts the command and library in front and the same two fields at the end of each call. The
    // whole and the split exports therefore differ only in their output options, and their texts
    // can be compared. The arguments are taken by value, so the caller's list is left alone.
    auto exportTo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"export", path("lib.sym")});
        args.insert(args.end(), fields.begin(), fields.end());
        return runSymlib(args);
    };
    ASSERT_EQ(exportTo({"--to", "kicad", "-o", path("one.kicad_sym")}).status, 0);
    const std::string one = readText(path("one.kicad_sym"));
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // One match for each of the five symbols. The quotes around DD are part of the pattern, so a
    // prefix with something added to it would not be counted.
    EXPECT_EQ(count(one, "(property \"Reference\" \"DD\" (id 0)"), 5u) << one;
    EXPECT_EQ(count(one, "(property \"Footprint\" \"Package_DIP:DIP-14_W7.62mm\" (id 2)"), 5u);

    // The folder "sym" does not exist yet: the Lepton export makes its own directory. It also adds
    // the question mark to the reference, giving "DD?", so the option itself takes the bare
    // prefix.
    ASSERT_EQ(exportTo({"--to", "lepton", "-o", path("sym")}).status, 0);
    const std::string symbol = readText(dir / "sym" / "1_A.sym");
    EXPECT_NE(symbol.find("\nrefdes=DD?\n"), std::string::npos) << symbol;
    EXPECT_NE(symbol.find("\nfootprint=Package_DIP:DIP-14_W7.62mm\n"), std::string::npos);

    // A split export does not create the folder for its parts. The same call succeeds below once
    // the folder exists, which shows that the missing folder was the reason for the 2.
    ASSERT_EQ(exportTo({"--to", "kicad", "-o", path("parts/lib.kicad_sym"), "--split", "2"}).status,
              2); // no such folder
    std::filesystem::create_directory(dir / "parts");
    const Outcome split =
        exportTo({"--to", "kicad", "-o", path("parts/lib.kicad_sym"), "--split", "2"});
    ASSERT_EQ(split.status, 0) << split.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "parts"))
        names.insert(entry.path().filename().string());
    // Five symbols at two a part give parts of 2, 2 and 1, hence three files. The number goes
    // before the extension, and no file with the plain name lib.kicad_sym is written.
    EXPECT_EQ(names,
              (std::set<std::string>{"lib_1.kicad_sym", "lib_2.kicad_sym", "lib_3.kicad_sym"}));
    const std::string parts[] = {readText(dir / "parts" / "lib_1.kicad_sym"),
                                 readText(dir / "parts" / "lib_2.kicad_sym"),
                                 readText(dir / "parts" / "lib_3.kicad_sym")};
    // The line break and the exact indent of two blanks match symbols at the library's outer level
    // only; anything nested deeper is not counted.
    EXPECT_EQ(count(parts[0], "\n  (symbol "), 2u);
    EXPECT_EQ(count(parts[2], "\n  (symbol "), 1u);
    // The second part begins with the library's third symbol, still called A_3, so moving from one
    // library to its parts does not break references by name.
    EXPECT_NE(parts[1].find("\n  (symbol \"A_3\""), std::string::npos) << parts[1];
    EXPECT_NE(parts[2].find("\n  (symbol \"A_5\""), std::string::npos) << parts[2];
    // The parts together are the one library's symbols, between its first line and its
    // closing ")\n".
    auto symbols = [](const std::string& text) {
        // Drops the first line and the last two characters. For "H\nabc)\n", 7 characters long,
        // start is 2 and the length 7 - 2 - 2 = 3, which leaves "abc". A text without that ending
        // would lose real content.
        const std::size_t start = text.find('\n') + 1;
        return text.substr(start, text.size() - start - 2);
    };
    EXPECT_EQ(symbols(parts[0]) + symbols(parts[1]) + symbols(parts[2]), symbols(one));

    // The limit equals the number of symbols, the border case: 5 is not more than 5, so the
    // library goes to the given name without a number and is byte for byte the unsplit export.
    ASSERT_EQ(exportTo({"--to", "kicad", "-o", path("whole.kicad_sym"), "--split", "5"}).status, 0);
    EXPECT_EQ(readText(path("whole.kicad_sym")), one);
}

TEST_F(TempDirTest, OutputThatCannotBeWrittenIsAnError) {
    writeBytes(path("lib.sym"), fileOf({element("A", 4)}));
    // Several missing folders in the path: an export to a file does not create them.
    const std::string target = path("no/such/dir/lib.json");
    const Outcome run = runSymlib({"export", path("lib.sym"), "--to", "json", "-o", target});
    EXPECT_EQ(run.status, 2);
    // Only the start is compared. After it comes the system's own reason, whose wording is left
    // open.
    EXPECT_EQ(run.err.rfind("symlib: " + target + ": cannot create: ", 0), 0u) << run.err;

    // Render does create its output directory, so a missing folder would not make it fail. A plain
    // file in the place of a parent folder does, as nothing can be created beneath it.
    writeText(path("plain"), "x");
    const Outcome render = runSymlib({"render", path("lib.sym"), "-o", path("plain/out")});
    EXPECT_EQ(render.status, 2);
    EXPECT_NE(render.err.find("cannot create the directory"), std::string::npos) << render.err;
}

TEST_F(TempDirTest, ImportedLibraryReplacesTheOldFileWhole) {
    writeBytes(path("lib.sym"), fileOf({element("old", 4)}));
    writeText(path("lib.json"),
              R"({"elements": [{"stringID": "new", "eHight": 2, "eInfo": ["", "", "", ""],
                  "kNum": 1, "pins": [{"IsInput": 1, "kHight": 1}], "extInfo": ""}]})");
    ASSERT_EQ(runSymlib({"import", path("lib.json"), "-o", path("lib.sym")}).status, 0);
    // Comparing the whole file shows that no element or trailing bytes of the old library remain
    // after the new one.
    EXPECT_TRUE(readBytes(path("lib.sym")) == fileOf({element("new", 2, {in(1)})}));
    // A leftover is recognised by the target's name followed by a further dot. The finished
    // lib.sym has no such dot and does not match, nor does lib.json.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("lib.sym."), std::string::npos)
            << "a temporary file was left: " << entry.path();
}

// Standard error is a file here, not a terminal: no bar, no carriage returns.
TEST_F(TempDirTest, NoProgressBarWhenStandardErrorIsNotATerminal) {
    LibraryData library;
    for (int i = 0; i < 400; ++i)
        library.push_back(element("E" + std::to_string(i), 4, {in(1), out(2)}));
    writeBytes(path("lib.sym"), fileOf(library));
    const Outcome run = runSymlib({"render", path("lib.sym"), "-o", path("out")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // File names carry the element's number, counted from 1 and padded with zeros to the width of
    // the largest: with 400 elements, E0 becomes 001_E0.png and E399 becomes 400_E399.png.
    EXPECT_TRUE(std::filesystem::exists(path("out/400_E399.png")));
    EXPECT_TRUE(std::filesystem::exists(path("out/001_E0.png")));
    // Written in batches; every picture reached its name and no temporary file is left.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path("out")))
        files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 400u);
    // Counts all entries of the folder, whatever their extension. Together with the 400 pictures
    // counted above, this leaves no room for any other file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("out")),
                            std::filesystem::directory_iterator()),
              400);
}

// A device that never ends is not read to the end of memory.
TEST_F(TempDirTest, EndlessInputIsRefusedAsNoFile) {
    // The refusal has to come from the kind of file, before reading: /dev/zero gives bytes without
    // end, so a command that first read its input whole would never reach the check.
    const Outcome run = runSymlib({"check", "/dev/zero"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "symlib: /dev/zero: cannot open: a character device\n");
}

TEST(Progress, ShowsOnATerminalAfterADelayAndErasesItself) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The stream and the terminal flag are replaced after the start, because a temporary file is
    // not a terminal and would otherwise get no bar.
    symlib::Progress p = symlib::startProgress("render", 10);
    p.stream = stream;
    p.terminal = true;
    symlib::advanceProgress(p, 1); // less than a second in: nothing yet
    // Moves the start two seconds into the past instead of sleeping, so the delay is over at once
    // and the test does not depend on the machine's speed.
    p.start -= std::chrono::seconds(2);
    symlib::advanceProgress(p, 5);
    symlib::advanceProgress(p, 6); // too soon after the last drawing
    symlib::finishProgress(p);

    // The second progress writes to the same stream with its terminal flag off. It has no check of
    // its own: anything it wrote would follow the first one's text and break the comparison at the
    // end.
    symlib::Progress quiet = symlib::startProgress("render", 10);
    quiet.stream = stream;
    quiet.terminal = false;
    quiet.start -= std::chrono::seconds(2);
    symlib::advanceProgress(quiet, 5);
    symlib::finishProgress(quiet);

    // C requires a repositioning between writing to a stream and reading from it. This one also
    // flushes what was written and returns to the start.
    std::rewind(stream);
    std::string written;
    // The character is held in an int, so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        written += char(c);
    std::fclose(stream);
    // Three calls to advance leave one drawing, that of 5 out of 10 in a bar 40 wide. Finishing
    // returns to the start of the line, and the sequence \033[K erases from there to its end, so
    // later output finds a clean line.
    EXPECT_EQ(written, "\r" + symlib::progressLine("render", 5, 10, 40) + "\r\033[K");
}

// A progress told to a page instead (the web toolkit's): as often as a bar would be drawn,
// and nothing written.
TEST(Progress, ToldInsteadOfDrawnWhenReported) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::vector<std::pair<std::size_t, std::size_t>> told;
    symlib::Progress p = symlib::startProgress("export", 10);
    p.stream = stream;
    p.terminal = false;
    // The callback keeps a reference to `told`, which is declared before the progress and so
    // outlives it.
    p.report = [&](std::size_t done, std::size_t total) { told.emplace_back(done, total); };
    symlib::advanceProgress(p, 1); // less than a second in: nothing yet
    p.start -= std::chrono::seconds(2);
    symlib::advanceProgress(p, 5);
    symlib::advanceProgress(p, 6); // too soon after the last
    symlib::finishProgress(p);
    // Taken before the stream is closed. The position in a fresh file equals the number of bytes
    // written, so 0 means that even finishing sent no erase sequence.
    const long written = std::ftell(stream);
    std::fclose(stream);
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{5, 10}}));
    EXPECT_EQ(written, 0);
}

// The last argument is the number of cells between the brackets, not the length of the line. Half
// of 10 fills 5 cells of 10, and 3 of 3 fills all 4 of a narrower bar.
TEST(ProgressLine, FillsTheBarByTheShareDone) {
    EXPECT_EQ(symlib::progressLine("render", 0, 10, 10), "render [..........] 0/10");
    EXPECT_EQ(symlib::progressLine("render", 5, 10, 10), "render [#####.....] 5/10");
    EXPECT_EQ(symlib::progressLine("export", 3, 3, 4), "export [####] 3/3");
}

} // namespace
