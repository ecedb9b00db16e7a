#pragma once
// The commands of symlib, each given its options and the two output streams, returning
// the exit status.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CLIB/records/element.h"
#include "screen/symbol/symbol_layout.h"
#include "symlib/outputs/exit_status.h"
#include "symlib/outputs/export_fields.h"
#include "symlib/outputs/pictures.h"

namespace symlib {

struct LoadedLibrary;

// The output name that stands for standard output, for every command whose output is one
// file.
inline constexpr std::string_view kStandardOutput = "-";

struct ListOptions {
    std::string library;
    bool json = false;
    std::string output; // a file; empty or kStandardOutput: standard output
};

struct CheckOptions {
    std::string library;
};

enum class PictureFormat { Png, Svg };

struct RenderOptions {
    std::string library;
    std::string output; // a directory; with `sheet`, the sheet's file or kStandardOutput
    int scale = kDefaultScale;
    PictureFormat format = PictureFormat::Png;
    int element = 0; // from 1; 0 for every element
    bool sheet = false;
};

enum class ExportFormat { Json, Kicad, Lepton };

struct ExportOptions {
    std::string library;
    ExportFormat to = ExportFormat::Json;
    std::string output;    // a file or kStandardOutput; for Lepton a directory
    ExportFields fields;   // for KiCad and Lepton
    std::size_t split = 0; // for KiCad: libraries of at most this many symbols; 0 for one
};

enum class ImportFormat { Json, Kicad, Lepton };

struct ImportOptions {
    std::vector<std::string> inputs; // for JSON one file
    ImportFormat from = ImportFormat::Json;
    std::vector<std::string> symbols; // for KiCad: the symbols to import, in order; empty: all
    std::string output;
};

struct FindOptions {
    std::string library;
    std::string text; // UTF-8, as typed
    bool regex = false;
};

struct MergeOptions {
    std::vector<std::string> libraries;
    std::string output;
    bool unique = false;
};

struct PickOptions {
    std::string library;
    std::string list; // "3,7-9,20-"
    bool except = false;
    std::string output;
};

struct DiffOptions {
    std::string a, b;
};

int runList(const ListOptions& options, std::ostream& out, std::ostream& err);
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err);
int runImport(const ImportOptions& options, std::ostream& out, std::ostream& err);
int runFind(const FindOptions& options, std::ostream& out, std::ostream& err);
int runMerge(const MergeOptions& options, std::ostream& out, std::ostream& err);
int runPick(const PickOptions& options, std::ostream& out, std::ostream& err);
int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err);

// What changed from `a` to `b`, element by element, a line each, to `out`; false when
// nothing did.
bool reportDifferences(const std::vector<CElement*>& a, const std::vector<CElement*>& b,
                       std::ostream& out);

// Loads the library at `path` into `library`; false, said on `err`, when it cannot be read.
bool openLibrary(const std::string& path, LoadedLibrary& library, std::ostream& err);
// The command's one output: standard output for "-", else the file, written as the editor
// saves; false, said on `err`, when it could not be written.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& out,
                 std::ostream& err);

// Writes `bytes` to `out`, standard output; false, said on `err`, when they could not all
// be written.
bool writeToStandardOutput(std::ostream& out, std::string_view bytes, std::ostream& err);

// Says on `err` what is wrong with the command line, and where help is; returns kExitError.
int usageError(std::ostream& err, const std::string& what);

// The whole command line: parses argv, runs the command, returns the exit status.
int symlibMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace symlib
