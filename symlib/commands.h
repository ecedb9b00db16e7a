#pragma once
// The commands of symlib, each given its options and the two output streams, returning
// the exit status.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "screen/symbol_layout.h"
#include "symlib/export_fields.h"

namespace symlib {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWarnings = 1; // check: a well-formed library that draws badly
inline constexpr int kExitError = 2;    // usage, unreadable or damaged files, failed writes

inline constexpr int kDefaultScale = kDefaultStep;  // the editor's own starting step
inline constexpr int kMinScale = 1, kMaxScale = 99; // what the editor's Scale prompt takes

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

int runList(const ListOptions& options, std::ostream& out, std::ostream& err);
int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err);
int runImport(const ImportOptions& options, std::ostream& out, std::ostream& err);

// Writes `bytes` to `out`, standard output; false, said on `err`, when they could not all
// be written.
bool writeToStandardOutput(std::ostream& out, std::string_view bytes, std::ostream& err);

// The whole command line: parses argv, runs the command, returns the exit status.
int symlibMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace symlib
