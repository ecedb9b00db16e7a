/*
 * Turns the command line into one call of a library command and its result into an exit status.
 * Builder functions add a subcommand each to the parser and hand back a Command, whose closures
 * share the options that parsing fills in. symlibMain first checks that a known command is named,
 * then sets up the parser, calls the builders, parses, and runs the Command whose subcommand was
 * parsed. Checks of one value hang on the option as validators, while checks across options wait
 * for the run closure, which ends in usageError when they fail. Usage and parser errors leave by
 * that same function, so they share one form.
 */
#include <charconv>
#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/language/translations.h"
#include "symlib/commands/commands.h"

namespace symlib {

namespace {

// N_ only marks a text for the translators; the lookup is done by _() where the text is used. A
// constant is fixed before the user's language is known, so a text stored here and printed without
// _() would stay in English.
constexpr const char* kDescription =
    N_("symlib: symbol libraries of the symed editor from the command line");
constexpr const char* kExitStatus =
    N_("\nExit status: 0 done; 1 check found warnings, import dropped what a library cannot "
       "hold,\nfind found nothing, diff found differences; 2 usage error, unreadable or damaged "
       "file,\nor a file that could not be written.\n");
constexpr const char* kHint = N_("Run 'symlib --help' for the commands and their options.\n");

// Each command with what its --help shows at the end; the overview shows them all.
struct CommandText {
    const char* name;
    const char* summary;
    const char* examples;
    // Empty rather than null when a command has none: allExamples and addCommand read its first
    // character to decide whether there is advice to show.
    const char* advice = ""; // after the examples, led by a blank line
};

// The names must match the literals the builders pass to commandText, since those dereference the
// result without a test. A command also has to be here for symlibMain to accept its name before
// parsing. The examples are not marked for translation; the summaries and advice are.
constexpr CommandText kCommands[] = {
    {"list", N_("List the elements, one line each"),
     "  symlib list lib.sym\n"
     "  symlib list lib.sym --json -o list.json\n"},
    {"check", N_("Check a library: damage (exit 2), or what would draw badly (exit 1)"),
     "  symlib check lib.sym\n"},
    {"render", N_("Draw each element as the editor does, one picture per element"),
     "  symlib render lib.sym -o pictures --scale 12\n"
     "  symlib render lib.sym -o pictures --format svg --element 3\n"
     "  symlib render lib.sym --sheet -o sheet.png\n"
     "  symlib render lib.sym --sheet --format svg -o - > sheet.svg\n"},
    {"export",
     N_("Write the library as JSON (lossless), as a KiCad symbol library, or as Lepton-EDA "
        "(gEDA) symbol files"),
     "  symlib export lib.sym --to json -o lib.json\n"
     "  symlib export lib.sym --to kicad -o lib.kicad_sym --reference DD\n"
     "  symlib export lib.sym --to kicad -o lib.kicad_sym --split 1000\n"
     "  symlib export lib.sym --to lepton -o symbols --footprint DIP14\n"
     "  symlib export lib.sym --to json -o - | head -n 40\n",
     N_("A very large library is better split for KiCad, which takes minutes to open a "
        "symbol\nof 32 768 varied ones: --split N writes libraries of at most N symbols,\n"
        "lib_1.kicad_sym, lib_2.kicad_sym, ...\n")},
    {"import",
     N_("Write a library file from its JSON form, a KiCad symbol library or Lepton-EDA "
        "symbol files, after checking them"),
     "  symlib import lib.json -o lib.sym\n"
     "  symlib import 74xx.kicad_sym --symbol 74HC595 --symbol 74HC165 -o shift.sym\n"
     "  symlib import --from lepton symbols/*.sym -o lib.sym\n",
     N_("KiCad and Lepton symbols become elements where they are rectangular; what an "
        "element\ncannot hold (pin names and numbers, other graphics, units, power pins, pins "
        "off the\nsides or off the grid) is dropped and said, one line a symbol and kind (exit "
        "1).\n")},
    {"find", N_("List the elements whose type name holds a text, in any case (exit 1: none)"),
     "  symlib find lib.sym ла\n"
     "  symlib find lib.sym --regex '^к155(ла|ле)'\n"},
    {"pick", N_("Write a library of some of the elements, by number"),
     "  symlib pick lib.sym 3,5-6,8- -o some.sym\n"
     "  symlib pick lib.sym --except 1,2 -o rest.sym\n"},
    {"merge", N_("Write one library of the elements of several, in turn"),
     "  symlib merge some.sym rest.sym -o all.sym\n"
     "  symlib merge lib.sym all.sym --unique -o all.sym\n"},
    {"diff", N_("Show what changed from one library to another (exit 1: they differ)"),
     "  symlib diff lib.sym some.sym\n"},
};

// Builds the footer of the top-level help. Examples go straight into the text while advice is
// collected apart, so the notes of export and import follow the whole list of examples instead of
// splitting it. The exit statuses close it.
std::string allExamples() {
    std::string text = _("Examples:\n"), advice;
    for (const CommandText& c : kCommands) {
        text += c.examples;
        // Without this test a command that has no advice would still add a blank line.
        if (*c.advice)
            advice += std::string("\n") + _(c.advice);
    }
    return text + advice + _(kExitStatus);
}

// Creates the subcommand with its help texts. CLI11 copies the parent's help flag and option
// defaults into a subcommand when it is created, so symlibMain must set those on app before it
// calls a builder. The returned pointer stays owned by app.
CLI::App* addCommand(CLI::App& app, const CommandText& c) {
    CLI::App* command = app.add_subcommand(c.name, _(c.summary));
    // The copied help flag is put in the translated group by hand, so that it is listed together
    // with the command's other options.
    command->get_help_ptr()->group(_("Options"));
    command->group(_("Subcommands"));
    command->footer(_("Examples:\n") + std::string(c.examples) + (*c.advice ? "\n" : "") +
                    (*c.advice ? _(c.advice) : "") + _(kExitStatus));
    return command;
}

// The match is exact and case counts, so "List" finds nothing. symlibMain passes what the user
// typed and must test for nullptr; the builders pass names known to be in the table.
const CommandText* commandText(std::string_view name) {
    for (const CommandText& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The first argument that is not an option: the command, or nullptr when there is none.
const char* commandArgument(int argc, const char* const* argv) {
    // Starts at 1 to pass over the program's name. Taking the first word without a dash works
    // because the options app itself has are flags without a value; one that took a value would
    // have that value mistaken for the command. An empty argument counts as a command and is then
    // reported as unknown.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            return argv[i];
    return nullptr;
}

// Looks at all the arguments, so both "symlib --help" and "symlib list --help" skip the early
// checks of symlibMain and reach the parser. Only whole arguments match.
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
    // The closure copies min, max and outOfRange, because the parser calls it long after this
    // function has returned. As CLI11 expects of a validator, an empty result means the text is
    // accepted.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long value = 0;
            const char* end = text.data() + text.size();
            // from_chars takes a minus sign but no plus sign or leading space, and stops at the
            // first character that does not fit. "3x" thus leaves stop short of end and is not a
            // whole number. Twenty nines are all digits but overflow long long: that is let
            // through here and reported below as out of range.
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || stop != end ||
                (error != std::errc() && error != std::errc::result_out_of_range))
                return language::fill(_("'{}' is not a whole number"), {text});
            // The value is a long long so that numbers just past int can still be compared: with
            // max INT_MAX, 2147483648 is refused here before the parser converts the text to an
            // int.
            if (error == std::errc::result_out_of_range || value < min || value > max)
                return language::fill(_("{} is not {}"), {text, outOfRange});
            return {};
        },
        "");
}

// -o: the library file a command writes.
void addLibraryOutput(CLI::App& command, std::string& output) {
    // Being required, a missing -o is an error of the parser, so the commands that use this need
    // no test of their own for it.
    command.add_option("-o,--output", output, _("Library file to write, '-' for standard output"))
        ->required();
}

// A text option checked by `problem`, which says why a text will not do ("" when it will).
CLI::Validator textRule(std::string (*problem)(std::string_view)) {
    // The rule's result is passed on as it is, since CLI11 also reads an empty string as success.
    // The message must therefore be complete and already translated.
    return CLI::Validator([problem](std::string& text) { return problem(text); }, "");
}

// The parser's complaint in the user's language: its usual sentences, their parts kept.
std::string parserMessage(const std::string& what) {
    struct Sentence {
        const char* pattern;
        const char* text; // {} for each part, in order
    };
    // The patterns follow CLI11's English sentences word for word. A sentence that fits none of
    // them is shown untranslated, so a change of wording in the library costs the translation but
    // not the message.
    static const Sentence kSentences[] = {
        {"(.+) is required", N_("{} is required")},
        {"The following argument was not expected: (.+)",
         N_("The following argument was not expected: {}")},
        {"The following arguments were not expected: (.+)",
         N_("The following arguments were not expected: {}")},
        {"(.+): (.+) not in (\\{.*\\})", N_("{}: {} not in {}")},
        {"(.+): 1 required (.+) missing", N_("{}: 1 required {} missing")},
        {"(.+): At Most 1 required but received ([0-9]+)",
         N_("{}: At Most 1 required but received {}")},
    };
    for (const Sentence& sentence : kSentences) {
        // The parts point into `what`, so they are copied into strings before the translated text
        // is built from them.
        std::smatch parts;
        if (!std::regex_match(what, parts, std::regex(sentence.pattern)))
            continue;
        // Part 0 is the whole sentence, so the copy begins at 1. "--scale: 1 required INT missing"
        // gives "--scale" and "INT".
        std::vector<std::string> texts(parts.begin() + 1, parts.end());
        std::string text = _(sentence.text);
        // Each part replaces the first {} still left, so a translation must keep the placeholders
        // in the English order. INT and TEXT are words of the parser and are translated too, as
        // symlibMain does for its help labels; other parts, such as option names, stay as they
        // are.
        for (const std::string& part : texts)
            if (const std::size_t at = text.find("{}"); at != std::string::npos)
                text.replace(at, 2, part == "INT" || part == "TEXT" ? _(part.c_str()) : part);
        return text;
    }
    return what;
}

// The size is tested first because the subtraction is unsigned: for a shorter s it would wrap
// round and compare would throw. Case counts, so ".SVG" is not ".svg".
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The import's format: as --from names it, else told by the files' ending; why not, when
// it cannot be told or does not fit the files.
std::string importFormat(const std::string& from, ImportOptions& import) {
    // True for an empty list as well, but FILE is a required option, so there is at least one
    // input once parsing has succeeded.
    auto all = [&](const char* ending) {
        for (const std::string& file : import.inputs)
            if (!endsWith(file, ending))
                return false;
        return true;
    };
    // --from wins over the endings, and its validator admits three words, so what is neither kicad
    // nor lepton is json. Without it, all files must share an ending: a.kicad_sym with b.sym is
    // refused as mixed. A single file of another ending leaves import.from at the value
    // ImportOptions starts with.
    if (!from.empty())
        import.from = from == "kicad"    ? ImportFormat::Kicad
                      : from == "lepton" ? ImportFormat::Lepton
                                         : ImportFormat::Json;
    else if (all(".kicad_sym"))
        import.from = ImportFormat::Kicad;
    else if (all(".sym"))
        import.from = ImportFormat::Lepton;
    else if (import.inputs.size() > 1)
        return _("the files' endings differ; name their format with --from");
    // Several files get this far as JSON when --from json was given, since without --from they
    // have already been settled or refused above.
    if (import.from == ImportFormat::Json && import.inputs.size() > 1)
        return _("a JSON form holds a whole library: one file at a time");
    return {};
}

// A command of the command line: its options, read into options of its own, and what runs
// it once they are read; `file` and `what` say what it was at when memory ran out.
struct Command {
    // Owned by the parent app, and true in a condition once its subcommand has been parsed.
    CLI::App* app;
    std::function<int()> run;
    // A function rather than a string, because the name is not known until the command line is
    // parsed. The reference points into the options the closure keeps alive.
    std::function<const std::string&()> file;
    // Marked with N_ and translated when printed, after "not enough memory to ".
    const char* what;
};

Command listCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    // The parser keeps references to these fields and writes to them during parsing, after this
    // function has returned. On the heap they keep their address, and the closures of the returned
    // Command hold them alive, so the Command must outlive the parse. The other builders do the
    // same.
    auto list = std::make_shared<ListOptions>();
    CLI::App* command = addCommand(app, *commandText("list"));
    command->add_option("LIB", list->library, _("Library file"))->required();
    command->add_flag("--json", list->json, _("Print the list as JSON"));
    command->add_option("-o,--output", list->output,
                        _("Write the list to this file; '-' or none: standard output"));
    return {command, [list, &out, &err] { return runList(*list, out, err); },
            [list]() -> const std::string& { return list->library; }, N_("list it")};
}

Command checkCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    auto check = std::make_shared<CheckOptions>();
    CLI::App* command = addCommand(app, *commandText("check"));
    command->add_option("LIB", check->library, _("Library file"))->required();
    // The streams are captured by reference and must outlive the Command; symlibMain gets both
    // from its caller, so they do.
    return {command, [check, &out, &err] { return runCheck(*check, out, err); },
            [check]() -> const std::string& { return check->library; }, N_("check it")};
}

Command renderCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    // The format stays text beside the options until the run closure, because its meaning depends
    // on whether --format was given and on the output's name.
    struct Render {
        RenderOptions options;
        std::string format = "png";
    };
    auto render = std::make_shared<Render>();
    // For binding the options below only. The run closure captures the shared pointer and takes a
    // reference of its own, as this local one ends with the builder.
    RenderOptions& options = render->options;
    CLI::App* command = addCommand(app, *commandText("render"));
    command->add_option("LIB", options.library, _("Library file"))->required();
    command
        ->add_option("-o,--output", options.output,
                     _("Directory for the pictures (made when missing); with --sheet, the "
                       "sheet's file, '-' for standard output"))
        ->required();
    // default_val shows the step in the help and also stores it in options.scale, so a run without
    // --scale has a value within the limits.
    command->add_option("--scale", options.scale, _("Grid step in pixels, 1 to 99"))
        ->check(wholeNumber(kMinScale, kMaxScale,
                            language::fill(_("a grid step; the step goes from {} to {} pixels"),
                                           {std::to_string(kMinScale), std::to_string(kMaxScale)})))
        ->default_val(kDefaultScale);
    // The option pointers are kept for count(), which tells a value the user gave from one that
    // was there by default. They belong to the parser and stay valid as long as app does.
    CLI::Option* formatOption =
        command->add_option("--format", render->format, _("png (default) or svg"))
            ->check(CLI::IsMember({"png", "svg"}));
    CLI::Option* elementOption =
        command->add_option("--element", options.element, _("Only element N, from 1"))
            ->check(wholeNumber(1, INT_MAX, _("an element number; elements are numbered from 1")));
    command->add_flag("--sheet", options.sheet,
                      _("One overview picture of the whole library, labelled with the type names"));
    const auto run = [render, formatOption, elementOption, &out, &err] {
        RenderOptions& options = render->options;
        if (options.sheet && elementOption->count() > 0)
            return usageError(err, _("render: --sheet draws every element, so it takes no "
                                     "--element"));
        // The sheet case is let through: one picture fits on one stream, while pictures of
        // elements need file names in a directory.
        if (!options.sheet && options.output == kStandardOutput)
            return usageError(err, _("render: standard output (-o -) takes one picture: the "
                                     "sheet of --sheet; pictures of elements go to a directory"));
        // A given --format decides. Otherwise only a sheet goes by its file name: "--sheet -o
        // sheet.svg" gives SVG, "--sheet -o -" PNG, and without --sheet "-o pictures.svg" names a
        // directory and gives PNG.
        const bool svg = formatOption->count() > 0
                             ? render->format == "svg"
                             : options.sheet && endsWith(options.output, ".svg");
        options.format = svg ? PictureFormat::Svg : PictureFormat::Png;
        return runRender(options, out, err);
    };
    return {command, run, [render]() -> const std::string& { return render->options.library; },
            N_("render it")};
}

Command exportCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    struct Export {
        ExportOptions options;
        std::string to;
    };
    auto exported = std::make_shared<Export>();
    ExportOptions& options = exported->options;
    CLI::App* command = addCommand(app, *commandText("export"));
    command->add_option("LIB", options.library, _("Library file"))->required();
    command->add_option("--to", exported->to, _("json, kicad or lepton"))
        ->required()
        ->check(CLI::IsMember({"json", "kicad", "lepton"}));
    command
        ->add_option("-o,--output", options.output,
                     _("Output file, '-' for standard output; for lepton the directory for the "
                       "symbol files (made when missing)"))
        ->required();
    // This and the four options after it are kept as pointers, so that the run closure can refuse
    // them for formats that have no use for them.
    CLI::Option* referenceOption =
        command
            ->add_option("--reference", options.fields.reference,
                         _("kicad, lepton: the reference designator's prefix (default U)"))
            ->check(textRule(referenceProblem));
    CLI::Option* footprintOption =
        command
            ->add_option("--footprint", options.fields.footprint,
                         _("kicad, lepton: the footprint of every symbol"))
            ->check(textRule(footprintProblem));
    CLI::Option* pinLengthOption =
        command
            ->add_option("--pin-length", options.fields.pinLength,
                         _("kicad, lepton: pins N grid units long (default 1; 2 is KiCad's "
                           "5.08 mm, 3 Lepton's 300 mils)"))
            ->check(wholeNumber(1, kMaxPinLength,
                                language::fill(_("a pin length; pins are 1 to {} grid units long"),
                                               {std::to_string(kMaxPinLength)})));
    CLI::Option* nativeOption =
        command->add_flag("--native", options.fields.native,
                          _("kicad, lepton: laid out as the tools' own symbols (see the manual)"));
    CLI::Option* splitOption =
        command
            ->add_option("--split", options.split,
                         _("kicad: libraries of at most N symbols each, numbered files; "
                           "advised for very large libraries"))
            ->check(wholeNumber(1, INT_MAX, _("a number of symbols; a part holds at least 1")));
    const auto run = [exported, referenceOption, footprintOption, pinLengthOption, nativeOption,
                      splitOption, &out, &err] {
        ExportOptions& options = exported->options;
        // The validator of --to admits three words, so the last branch can only be lepton. This
        // has to come before the checks below, which go by options.to.
        options.to = exported->to == "json"    ? ExportFormat::Json
                     : exported->to == "kicad" ? ExportFormat::Kicad
                                               : ExportFormat::Lepton;
        // Judged by count() and not by value: "--to json --pin-length 1" is refused although 1 is
        // the default length. The user hears that the option has no effect instead of having it
        // silently ignored.
        if (options.to == ExportFormat::Json &&
            (referenceOption->count() > 0 || footprintOption->count() > 0 ||
             pinLengthOption->count() > 0 || nativeOption->count() > 0))
            return usageError(err, _("export: JSON keeps the library as it is, so it takes no "
                                     "--reference, --footprint, --pin-length or --native"));
        if (options.to != ExportFormat::Kicad && splitOption->count() > 0)
            return usageError(err, _("export: --split divides a KiCad library; it is for "
                                     "--to kicad"));
        // Comes after the check of the format, so a --split given with another format is reported
        // as that mistake first. Without --split, a KiCad library may go to standard output, as
        // JSON may.
        if (options.split > 0 && options.output == kStandardOutput)
            return usageError(err, _("export: --split writes numbered files, so it takes a "
                                     "file name, not standard output (-o -)"));
        if (options.to == ExportFormat::Lepton && options.output == kStandardOutput)
            return usageError(err, _("export: --to lepton writes a file per symbol into a "
                                     "directory, not to standard output (-o -)"));
        return runExport(options, out, err);
    };
    return {command, run, [exported]() -> const std::string& { return exported->options.library; },
            N_("export it")};
}

Command importCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    struct Import {
        ImportOptions options;
        std::string from;
    };
    auto imported = std::make_shared<Import>();
    ImportOptions& options = imported->options;
    CLI::App* command = addCommand(app, *commandText("import"));
    command
        ->add_option("FILE", options.inputs,
                     _("JSON file made by export --to json, KiCad symbol library, or Lepton-EDA "
                       "symbol files"))
        ->required();
    command
        ->add_option("--from", imported->from,
                     _("json, kicad or lepton; by default told by the files' ending (.kicad_sym, "
                       ".sym), else json"))
        ->check(CLI::IsMember({"json", "kicad", "lepton"}));
    CLI::Option* symbolOption = command->add_option(
        "--symbol", options.symbols, _("kicad: import this symbol (repeatable, in this order)"));
    addLibraryOutput(*command, options.output);
    const auto run = [imported, symbolOption, &out, &err] {
        ImportOptions& options = imported->options;
        // importFormat also writes options.from, which the check of --symbol below reads, so the
        // order matters. With x.kicad_sym and no --from, the format becomes Kicad here and
        // --symbol is then allowed.
        if (const std::string problem = importFormat(imported->from, options); !problem.empty())
            return usageError(err, _("import: ") + problem);
        if (options.from != ImportFormat::Kicad && symbolOption->count() > 0)
            return usageError(err, _("import: --symbol picks symbols from a KiCad library; "
                                     "Lepton files hold one symbol each, so name the files "
                                     "instead"));
        return runImport(options, out, err);
    };
    // front() needs at least one input, so the file closure may be called only after a successful
    // parse, when the required FILE has been filled. Of several files it names the first.
    return {command, run,
            [imported]() -> const std::string& { return imported->options.inputs.front(); },
            N_("import it")};
}

Command findCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    auto find = std::make_shared<FindOptions>();
    CLI::App* command = addCommand(app, *commandText("find"));
    command->add_option("LIB", find->library, _("Library file"))->required();
    // TEXT is handed on as typed, with or without --regex; nothing is checked at parse time, so a
    // bad pattern is not a usage error from here.
    command->add_option("TEXT", find->text, _("Text the type name holds, in any case"))->required();
    command->add_flag("--regex", find->regex,
                      _("TEXT is an extended regular expression (as grep -E), in any case"));
    return {command, [find, &out, &err] { return runFind(*find, out, err); },
            [find]() -> const std::string& { return find->library; }, N_("search it")};
}

Command mergeCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    auto merge = std::make_shared<MergeOptions>();
    CLI::App* command = addCommand(app, *commandText("merge"));
    command->add_option("LIB", merge->libraries, _("Library files, in order"))->required();
    addLibraryOutput(*command, merge->output);
    command->add_flag("--unique", merge->unique,
                      _("Leave out elements equal to one already taken, and say how many"));
    // With several inputs, the message for lack of memory names the output: "all.sym: not enough
    // memory to merge into it".
    return {command, [merge, &out, &err] { return runMerge(*merge, out, err); },
            [merge]() -> const std::string& { return merge->output; }, N_("merge into it")};
}

Command pickCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    struct Pick {
        PickOptions options;
        std::string except;
    };
    auto pick = std::make_shared<Pick>();
    CLI::App* command = addCommand(app, *commandText("pick"));
    command->add_option("LIB", pick->options.library, _("Library file"))->required();
    // Neither LIST nor --except is marked required, since either will do by itself; the run
    // closure checks that exactly one is there.
    CLI::Option* listOption = command->add_option(
        "LIST", pick->options.list, _("Elements by number from 1, in the order given: 3,7-9,20-"));
    CLI::Option* exceptOption = command->add_option("--except", pick->except,
                                                    _("Keep every element but those of this list"));
    addLibraryOutput(*command, pick->options.output);
    const auto run = [pick, listOption, exceptOption, &out, &err] {
        PickOptions& options = pick->options;
        // The two sides are equal when both were given and when neither was, so one test refuses
        // both cases.
        if ((listOption->count() > 0) == (exceptOption->count() > 0))
            return usageError(err, _("pick: give the LIST of elements to keep, or --except "
                                     "LIST for those to leave out, not both"));
        options.except = exceptOption->count() > 0;
        // runPick gets one list and a flag for how to read it. "--except 1,2" arrives as list
        // "1,2" with except true, "3,5-6" as that list with except false.
        if (options.except)
            options.list = pick->except;
        return runPick(options, out, err);
    };
    return {command, run, [pick]() -> const std::string& { return pick->options.library; },
            N_("pick from it")};
}

Command diffCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    auto diff = std::make_shared<DiffOptions>();
    CLI::App* command = addCommand(app, *commandText("diff"));
    // Positional arguments are filled in the order they are added, so the library as it was comes
    // first on the command line; swapping these two lines would turn the comparison round.
    command->add_option("A", diff->a, _("Library file as it was"))->required();
    command->add_option("B", diff->b, _("Library file as it is"))->required();
    return {command, [diff, &out, &err] { return runDiff(*diff, out, err); },
            [diff]() -> const std::string& { return diff->b; }, N_("compare with it")};
}

} // namespace

// Returns the exit status so that a caller can report and leave in one statement. `what` comes
// already translated and without a line end.
int usageError(std::ostream& err, const std::string& what) {
    err << "symlib: " << what << "\n" << _(kHint);
    return kExitError;
}

int symlibMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Done before the parser exists, so a missing or misspelt command gets a short message of its
    // own. Help and version requests skip it, as "symlib --help" rightly names no command.
    if (!asksForHelpOrVersion(argc, argv)) {
        const char* command = commandArgument(argc, argv);
        if (command == nullptr)
            return usageError(err, _("no command given"));
        if (commandText(command) == nullptr)
            return usageError(err, language::fill(_("unknown command '{}'"), {command}));
    }

    CLI::App app{_(kDescription), "symlib"};
    app.footer(allExamples());
    // Must stand before the help and version flags and before the builders: options take the
    // default group when they are created, and subcommands copy the defaults.
    app.option_defaults()->group(_("Options"));
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
    app.set_version_flag("--version", std::string("symlib ") + SYMLIB_VERSION,
                         _("Display program version information and exit"));
    // The parser's own words in help, in the user's language too.
    for (const char* label : {N_("Usage"), N_("OPTIONS"), N_("SUBCOMMAND"), N_("Positionals"),
                              N_("TEXT"), N_("INT"), N_("UINT"), N_("REQUIRED")})
        app.get_formatter()->label(label, _(label));
    // Exactly one. Once a command is found, a later word that happens to be a command's name is an
    // argument of it: in "symlib find lib.sym list" the text to find is "list".
    app.require_subcommand(1);

    // In the order of the overview of --help.
    const Command commands[] = {
        listCommand(app, out, err),   checkCommand(app, out, err),  renderCommand(app, out, err),
        exportCommand(app, out, err), importCommand(app, out, err), findCommand(app, out, err),
        mergeCommand(app, out, err),  pickCommand(app, out, err),   diffCommand(app, out, err),
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports a request for help or version as an exception too, with exit code 0; real
        // errors carry other codes, which are replaced by kExitError through usageError.
        if (e.get_exit_code() == 0) { // --help, --version: an error should they not be written
            const int status = app.exit(e, out, err);
            // The call adds no text; it is made for its answer, whether standard output could be
            // written, so that help sent to a full disk does not end with status 0.
            return writeToStandardOutput(out, {}, err) ? status : kExitError;
        }
        return usageError(err, parserMessage(e.what()));
    }

    for (const Command& command : commands) {
        // The parser has made sure that one command was given, so the loop passes over the others
        // and returns from the one parsed.
        if (!*command.app)
            continue;
        // Memory may run out anywhere in a command (a list too long to format, a picture
        // too large for what is left): the command ends, saying so, instead of aborting.
        const std::string& file = command.file();
        try {
            return command.run();
        } catch (const std::bad_alloc&) {
            // Flushed first so that what the command had already printed comes before the message
            // when both streams go to the same place.
            out.flush();
            err << "symlib: " << file << ": " << _("not enough memory to ") << _(command.what)
                << "\n";
            return kExitError;
        }
    }
    // Not expected to be reached, since a successful parse implies a command; should none match,
    // the result is still an error and not success.
    return kExitError;
}

} // namespace symlib
