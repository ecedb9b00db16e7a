#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include "symlib/commands.h"

namespace symlib {

namespace {

constexpr const char* kDescription =
    "symlib: symbol libraries of the symed editor from the command line";
constexpr const char* kFooter = R"(Examples:
  symlib list lib.sym
  symlib check lib.sym
  symlib render lib.sym -o pictures --scale 12
  symlib render lib.sym --sheet -o sheet.png
  symlib export lib.sym --to json -o lib.json
  symlib import lib.json -o lib.sym
  symlib export lib.sym --to kicad -o lib.kicad_sym

Exit status: 0 done; 1 check found warnings; 2 usage error, unreadable or damaged file,
or a file that could not be written.
)";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

int symlibMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{kDescription, "symlib"};
    app.footer(kFooter);
    app.set_version_flag("--version", std::string("symlib ") + SYMLIB_VERSION);
    app.require_subcommand(1);

    ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "List the elements, one line each");
    listCommand->add_option("LIB", list.library, "Library file")->required();
    listCommand->add_flag("--json", list.json, "Print the list as JSON");

    CheckOptions check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "Check a library: damage (exit 2), or what would draw badly (exit 1)");
    checkCommand->add_option("LIB", check.library, "Library file")->required();

    RenderOptions render;
    std::string renderFormat = "png";
    CLI::App* renderCommand = app.add_subcommand(
        "render", "Draw each element as the editor does, one picture per element");
    renderCommand->add_option("LIB", render.library, "Library file")->required();
    renderCommand
        ->add_option("-o,--output", render.output,
                     "Directory for the pictures (made when missing); with --sheet, the "
                     "sheet's file")
        ->required();
    renderCommand->add_option("--scale", render.scale, "Grid step in pixels")
        ->check(CLI::Range(kMinScale, kMaxScale))
        ->default_val(kDefaultScale);
    CLI::Option* formatOption =
        renderCommand->add_option("--format", renderFormat, "png (default) or svg")
            ->check(CLI::IsMember({"png", "svg"}));
    CLI::Option* elementOption =
        renderCommand->add_option("--element", render.element, "Only element N, from 1")
            ->check(CLI::PositiveNumber);
    renderCommand
        ->add_flag("--sheet", render.sheet,
                   "One overview picture of the whole library, labelled with the type names")
        ->excludes(elementOption);

    ExportOptions exportOptions;
    std::string exportTo;
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write the library as JSON (lossless) or as a KiCad symbol library");
    exportCommand->add_option("LIB", exportOptions.library, "Library file")->required();
    exportCommand->add_option("--to", exportTo, "json or kicad")
        ->required()
        ->check(CLI::IsMember({"json", "kicad"}));
    exportCommand->add_option("-o,--output", exportOptions.output, "Output file")->required();

    ImportOptions import;
    CLI::App* importCommand =
        app.add_subcommand("import", "Write a library file from its JSON form, after checking it");
    importCommand->add_option("JSON", import.json, "JSON file made by export --to json")
        ->required();
    importCommand->add_option("-o,--output", import.output, "Library file to write")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e, out, err);
        err << "symlib: " << e.what() << "\n";
        err << "Run 'symlib --help' for the commands and their options.\n";
        return kExitError;
    }

    if (*listCommand)
        return runList(list, out, err);
    if (*checkCommand)
        return runCheck(check, out, err);
    if (*renderCommand) {
        const bool svg = formatOption->count() > 0
                             ? renderFormat == "svg"
                             : render.sheet && endsWith(render.output, ".svg");
        render.format = svg ? PictureFormat::Svg : PictureFormat::Png;
        return runRender(render, out, err);
    }
    if (*exportCommand) {
        exportOptions.to = exportTo == "json" ? ExportFormat::Json : ExportFormat::Kicad;
        return runExport(exportOptions, out, err);
    }
    return runImport(import, out, err);
}

} // namespace symlib
