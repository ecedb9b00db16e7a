/*
 * Turns a command line into one call of a run function and an exit status. symlibMain first looks
 * through the raw arguments, so that a missing or unknown command gets a short message, then has
 * CLI11 fill an options struct per command. Rules about a single value are validators that run
 * during the parse; rules that join two options are checked afterwards, in the lambda that picks
 * the command. One table of texts feeds the early name check, the subcommands and the help
 * footers. Usage mistakes and running out of memory both end in kExitError with a message on the
 * error stream.
 */
#include <charconv>
#include <climits>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "symlib/commands.h"

namespace symlib {

namespace {

constexpr const char* kDescription =
    "symlib: symbol libraries of the symed editor from the command line";
// The raw string begins with a line break, which leaves a blank line between this and the text
// before it.
constexpr const char* kExitStatus = R"(
Exit status: 0 done; 1 check found warnings; 2 usage error, unreadable or damaged file,
or a file that could not be written.
)";
// Carries its own line end, so usageError adds none after it.
constexpr const char* kHint = "Run 'symlib --help' for the commands and their options.\n";

// Each command with what its --help shows at the end; the overview shows them all.
struct CommandText {
    const char* name;
    const char* summary;
    const char* examples;
    // Empty rather than null when there is none: the footers read its first character to decide
    // whether to add a blank line.
    const char* advice = ""; // after the examples, led by a blank line
};

// symlibMain looks these entries up by name and uses the result without a null test, so a name
// changed here must be changed there too. The order here is the order of the examples in the main
// help.
constexpr CommandText kCommands[] = {
    {"list", "List the elements, one line each",
     "  symlib list lib.sym\n"
     "  symlib list lib.sym --json -o list.json\n"},
    {"check", "Check a library: damage (exit 2), or what would draw badly (exit 1)",
     "  symlib check lib.sym\n"},
    {"render", "Draw each element as the editor does, one picture per element",
     "  symlib render lib.sym -o pictures --scale 12\n"
     "  symlib render lib.sym -o pictures --format svg --element 3\n"
     "  symlib render lib.sym --sheet -o sheet.png\n"
     "  symlib render lib.sym --sheet --format svg -o - > sheet.svg\n"},
    {"export",
     "Write the library as JSON (lossless), as a KiCad symbol library, or as Lepton-EDA "
     "(gEDA) symbol files",
     "  symlib export lib.sym --to json -o lib.json\n"
     "  symlib export lib.sym --to kicad -o lib.kicad_sym --reference DD\n"
     "  symlib export lib.sym --to kicad -o lib.kicad_sym --split 1000\n"
     "  symlib export lib.sym --to lepton -o symbols --footprint DIP14\n"
     "  symlib export lib.sym --to json -o - | less\n",
     "A very large library is better split for KiCad, which takes minutes to open a symbol\n"
     "of 32 768 varied ones: --split N writes libraries of at most N symbols,\n"
     "lib_1.kicad_sym, lib_2.kicad_sym, ...\n"},
    {"import", "Write a library file from its JSON form, after checking it",
     "  symlib import lib.json -o lib.sym\n"},
};

// Advice is gathered apart from the examples, so that the examples of all commands stand together
// and the advice comes after the last of them.
std::string allExamples() {
    std::string text = "Examples:\n", advice;
    for (const CommandText& c : kCommands) {
        text += c.examples;
        if (*c.advice)
            advice += std::string("\n") + c.advice;
    }
    return text + advice + kExitStatus;
}

// The returned pointer belongs to `app` and is good only as long as `app` lives.
CLI::App* addCommand(CLI::App& app, const CommandText& c) {
    CLI::App* command = app.add_subcommand(c.name, c.summary);
    command->footer(std::string("Examples:\n") + c.examples + (*c.advice ? "\n" : "") + c.advice +
                    kExitStatus);
    return command;
}

// Compares whole names, case included; nullptr means there is no such command.
const CommandText* findCommand(std::string_view name) {
    for (const CommandText& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The first argument that is not an option: the command, or nullptr when there is none.
const char* commandArgument(int argc, const char* const* argv) {
    // Starts at 1 to pass over the program's own name. An empty argument counts as a command here
    // and is then reported as unknown.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return argv[i];
    return nullptr;
}

// Looks at every argument, as help may be asked for before or after the command. When it is found,
// the early checks are skipped, so that `symlib --help` is not answered with "no command given".
bool asksForHelpOrVersion(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help" || a == "--version")
            return true;
    }
    return false;
}

// A whole number in [min, max]; `outOfRange` says in words what the number is for, as in
// "0 is not an element number; elements are numbered from 1".
CLI::Validator wholeNumber(int min, int max, std::string outOfRange) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // from_chars takes no leading space or plus sign, and `stop` shows where it gave up:
            // "12x" stops before the x and is refused as not whole.
            long long value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || stop != end ||
                (error != std::errc() && error != std::errc::result_out_of_range))
                return "'" + text + "' is not a whole number";
            // A number too big for long long is still a whole number, so it gets the range
            // message. The error is tested before `value`, which from_chars leaves at 0 in that
            // case.
            if (error == std::errc::result_out_of_range || value < min || value > max)
                return text + " is not " + outOfRange;
            // An empty string tells CLI11 that the value is accepted.
            return {};
        },
        "");
}

// A text option checked by `problem`, which says why a text will not do ("" when it will).
CLI::Validator textRule(std::string (*problem)(std::string_view)) {
    return CLI::Validator([problem](std::string& text) { return problem(text); }, "");
}

// Returns the exit status, so that a caller can report and leave in one statement.
int usageError(std::ostream& err, const std::string& what) {
    err << "symlib: " << what << "\n" << kHint;
    return kExitError;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail. For "sheet.svg" and ".svg" it compares the 4 characters from position
    // 5.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool writeToStandardOutput(std::ostream& out, std::string_view bytes, std::ostream& err) {
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Buffered bytes may fail only when they are flushed, so the stream is tested after this. A
    // stream that has failed stays failed, so calling with no bytes still reports an earlier
    // failed write.
    out.flush();
    if (out)
        return true;
    err << "symlib: standard output: cannot write\n";
    return false;
}

int symlibMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    if (!asksForHelpOrVersion(argc, argv)) {
        const char* command = commandArgument(argc, argv);
        if (command == nullptr)
            return usageError(err, "no command given");
        if (findCommand(command) == nullptr)
            return usageError(err, "unknown command '" + std::string(command) + "'");
    }

    CLI::App app{kDescription, "symlib"};
    app.footer(allExamples());
    app.set_version_flag("--version", std::string("symlib ") + SYMLIB_VERSION);
    // Exactly one command must be given; the choice of command after the parse relies on it.
    app.require_subcommand(1);

    // CLI11 keeps references to these structs and strings and writes to them during the parse, so
    // they must outlive it and hold only their defaults until then.
    ListOptions list;
    CLI::App* listCommand = addCommand(app, *findCommand("list"));
    listCommand->add_option("LIB", list.library, "Library file")->required();
    listCommand->add_flag("--json", list.json, "Print the list as JSON");
    listCommand->add_option("-o,--output", list.output,
                            "Write the list to this file; '-' or none: standard output");

    CheckOptions check;
    CLI::App* checkCommand = addCommand(app, *findCommand("check"));
    checkCommand->add_option("LIB", check.library, "Library file")->required();

    RenderOptions render;
    std::string renderFormat = "png";
    CLI::App* renderCommand = addCommand(app, *findCommand("render"));
    renderCommand->add_option("LIB", render.library, "Library file")->required();
    renderCommand
        ->add_option("-o,--output", render.output,
                     "Directory for the pictures (made when missing); with --sheet, the "
                     "sheet's file, '-' for standard output")
        ->required();
    // With these limits, 100 is answered by "100 is not a grid step; the step goes from 1 to 99
    // pixels".
    renderCommand->add_option("--scale", render.scale, "Grid step in pixels, 1 to 99")
        ->check(wholeNumber(kMinScale, kMaxScale,
                            "a grid step; the step goes from " + std::to_string(kMinScale) +
                                " to " + std::to_string(kMaxScale) + " pixels"))
        ->default_val(kDefaultScale);
    // The option itself is kept because its count tells a format the user typed from the default
    // "png", which the string alone cannot.
    CLI::Option* formatOption =
        renderCommand->add_option("--format", renderFormat, "png (default) or svg")
            ->check(CLI::IsMember({"png", "svg"}));
    CLI::Option* elementOption =
        renderCommand->add_option("--element", render.element, "Only element N, from 1")
            ->check(wholeNumber(1, INT_MAX, "an element number; elements are numbered from 1"));
    renderCommand->add_flag(
        "--sheet", render.sheet,
        "One overview picture of the whole library, labelled with the type names");

    ExportOptions exportOptions;
    std::string exportTo;
    CLI::App* exportCommand = addCommand(app, *findCommand("export"));
    exportCommand->add_option("LIB", exportOptions.library, "Library file")->required();
    exportCommand->add_option("--to", exportTo, "json, kicad or lepton")
        ->required()
        ->check(CLI::IsMember({"json", "kicad", "lepton"}));
    exportCommand
        ->add_option("-o,--output", exportOptions.output,
                     "Output file, '-' for standard output; for lepton the directory for the "
                     "symbol files (made when missing)")
        ->required();
    CLI::Option* referenceOption =
        exportCommand
            ->add_option("--reference", exportOptions.fields.reference,
                         "kicad, lepton: the reference designator's prefix (default U)")
            ->check(textRule(referenceProblem));
    CLI::Option* footprintOption = exportCommand
                                       ->add_option("--footprint", exportOptions.fields.footprint,
                                                    "kicad, lepton: the footprint of every symbol")
                                       ->check(textRule(footprintProblem));
    // The smallest value taken is 1, so a split of 0 can only mean that the option was not given.
    CLI::Option* splitOption =
        exportCommand
            ->add_option("--split", exportOptions.split,
                         "kicad: libraries of at most N symbols each, numbered files; "
                         "advised for very large libraries")
            ->check(wholeNumber(1, INT_MAX, "a number of symbols; a part holds at least 1"));

    ImportOptions import;
    CLI::App* importCommand = addCommand(app, *findCommand("import"));
    importCommand->add_option("JSON", import.json, "JSON file made by export --to json")
        ->required();
    importCommand
        ->add_option("-o,--output", import.output, "Library file to write, '-' for standard output")
        ->required();

    try {
        // CLI11 throws for --help and --version as well as for mistakes; the exit code in the
        // exception tells them apart.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) { // --help, --version: an error should they not be written
            const int status = app.exit(e, out, err);
            // Writes nothing new, but flushes the help or version text and tests the stream: if
            // that failed, status 0 becomes 2.
            return writeToStandardOutput(out, {}, err) ? status : kExitError;
        }
        return usageError(err, e.what());
    }

    // Kept as a lambda so that the try block further down covers whichever command runs. A
    // subcommand converts to true when it was on the command line.
    const auto run = [&]() -> int {
        if (*listCommand)
            return runList(list, out, err);
        if (*checkCommand)
            return runCheck(check, out, err);
        if (*renderCommand) {
            if (render.sheet && elementOption->count() > 0)
                return usageError(err, "render: --sheet draws every element, so it takes no "
                                       "--element");
            if (!render.sheet && render.output == kStandardOutput)
                return usageError(err, "render: standard output (-o -) takes one picture: the "
                                       "sheet of --sheet; pictures of elements go to a directory");
            // A format given by the user wins: `--sheet -o a.svg --format png` makes a PNG.
            // Without one, the ending decides, but only for a sheet; for single pictures the
            // output is a directory, and its name says nothing about the format.
            const bool svg = formatOption->count() > 0
                                 ? renderFormat == "svg"
                                 : render.sheet && endsWith(render.output, ".svg");
            render.format = svg ? PictureFormat::Svg : PictureFormat::Png;
            return runRender(render, out, err);
        }
        if (*exportCommand) {
            exportOptions.to = exportTo == "json"    ? ExportFormat::Json
                               : exportTo == "kicad" ? ExportFormat::Kicad
                                                     : ExportFormat::Lepton;
            // Counts, not values, are tested, so a prefix equal to the default is refused for JSON
            // too.
            if (exportOptions.to == ExportFormat::Json &&
                (referenceOption->count() > 0 || footprintOption->count() > 0))
                return usageError(err, "export: JSON keeps the library as it is, so it takes no "
                                       "--reference or --footprint");
            if (exportOptions.to != ExportFormat::Kicad && splitOption->count() > 0)
                return usageError(err, "export: --split divides a KiCad library; it is for "
                                       "--to kicad");
            // Only KiCad can get here with a split, as the test above has turned the other formats
            // away.
            if (exportOptions.split > 0 && exportOptions.output == kStandardOutput)
                return usageError(err, "export: --split writes numbered files, so it takes a "
                                       "file name, not standard output (-o -)");
            if (exportOptions.to == ExportFormat::Lepton && exportOptions.output == kStandardOutput)
                return usageError(err, "export: --to lepton writes a file per symbol into a "
                                       "directory, not to standard output (-o -)");
            return runExport(exportOptions, out, err);
        }
        // Import needs no test of its own: the parse let exactly one command through, and the
        // other four have returned by now.
        return runImport(import, out, err);
    };
    // Memory may run out anywhere in a command (a list too long to format, a picture
    // too large for what is left): the command ends, saying so, instead of aborting.
    const std::string& file = *listCommand     ? list.library
                              : *checkCommand  ? check.library
                              : *renderCommand ? render.library
                              : *exportCommand ? exportOptions.library
                                               : import.json;
    // Tests the commands in the same order as `file` does, so that both describe the same one; a
    // new command needs a branch in each.
    const char* what = *listCommand     ? "list it"
                       : *checkCommand  ? "check it"
                       : *renderCommand ? "render it"
                       : *exportCommand ? "export it"
                                        : "import it";
    try {
        return run();
    } catch (const std::bad_alloc&) {
        // Sends out what the command had already printed, so that it comes ahead of the error
        // message when both streams share a terminal.
        out.flush();
        err << "symlib: " << file << ": not enough memory to " << what << "\n";
        return kExitError;
    }
}

} // namespace symlib
