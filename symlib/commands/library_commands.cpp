/*
 * Runs the list, check, export and import commands and holds the opening and writing steps that
 * other commands share. Each command loads its input, reports a failure to the error stream and
 * returns an exit status; output goes through writeOutput or an exporter. Import is the one that
 * builds a library: it gathers and checks everything first and writes only when nothing stands
 * against it. A failed write turns an otherwise good status into kExitError.
 */
#include <cstring>
#include <ostream>

#include "platform/files/safe_file.h"
#include "platform/language/translations.h"
#include "symlib/commands/check_command.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/export_command.h"
#include "symlib/commands/import_command.h"
#include "symlib/commands/list_command.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/library_io.h"

namespace symlib {

// On false the failure has already been reported, so callers just return kExitError.
bool openLibrary(const std::string& path, LoadedLibrary& library, std::ostream& err) {
    const LoadResult result = loadLibrary(path, library);
    if (result.ok())
        return true;
    report(err, path, loadFailureText(result));
    return false;
}

// The command's one output: standard output for "-", else the file, written as the editor
// saves.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& out,
                 std::ostream& err) {
    if (path == kStandardOutput)
        return writeToStandardOutput(
            out, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, err);
    // With two arguments this is the overload that writes a file and returns a result, not a call
    // of this function itself.
    if (const OutputResult result = symlib::writeOutput(path, bytes); !result.ok()) {
        report(err, result.file, result.reason);
        return false;
    }
    return true;
}

int runList(const ListOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    if (!openLibrary(options.library, library, err))
        return kExitError;
    const std::string text = options.json ? listJson(library.elements) : listText(library.elements);
    // The conditional yields a temporary string in either case; binding it to a const reference
    // keeps it alive to the end of the function.
    const std::string& output =
        options.output.empty() ? std::string(kStandardOutput) : options.output;
    return writeOutput(output, bytesOf(text), out, err) ? kExitOk : kExitError;
}

namespace {

// The report goes to standard output as it is made; whether all of it got there is known
// once it is flushed.
int checkReport(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    const LoadResult result = loadLibrary(options.library, library);
    const std::string& file = options.library;
    // Damage is what a check is meant to find, so it belongs to the report on `out`; a library
    // that could not be loaded for another reason goes to `err`. Both end in kExitError.
    if (result.error == LoadError::Damaged) {
        out << file << ": " << _("damaged: ") << result.message << "\n";
        return kExitError;
    }
    if (!result.ok()) {
        report(err, file, result.message);
        return kExitError;
    }
    const std::size_t warnings = checkLibrary(library, file, out);
    const std::size_t count = library.elements.size();
    out << file << ": " << _("well-formed, ")
        << language::counted("{} element", "{} elements", count) << ", ";
    if (warnings == 0)
        out << _("no warnings") << "\n";
    else
        out << language::counted("{} warning", "{} warnings", warnings) << "\n";
    return warnings == 0 ? kExitOk : kExitWarnings;
}

} // namespace

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    const int status = checkReport(options, out, err);
    // Adds no bytes of its own. If the report did not get through, the status gives way to
    // kExitError, even when the library had no warnings.
    return writeToStandardOutput(out, {}, err) ? status : kExitError;
}

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    if (!openLibrary(options.library, library, err))
        return kExitError;
    switch (options.to) {
    case ExportFormat::Json:
        return exportJson(options, library, out, err);
    case ExportFormat::Kicad:
        return exportKicad(options, library, out, err);
    case ExportFormat::Lepton:
        return exportLepton(options, library, err);
    }
    // Reached only with a value outside the cases above, each of which returns.
    return kExitError;
}

int runImport(const ImportOptions& options, std::ostream& out, std::ostream& err) {
    if (options.from != ImportFormat::Json) {
        ElementList list;
        const int status = readSymbolImport(options, list, err);
        // Only kExitError stops the import. With any other status the library is written, and that
        // status is handed on once the writing has succeeded.
        if (status == kExitError) {
            err << "symlib: " << options.output << ": " << _("not written") << "\n";
            return kExitError;
        }
        return writeOutput(options.output, encodeStoredLibrary(list.get()), out, err) ? status
                                                                                      : kExitError;
    }
    // Needs at least one input, and reads just the first.
    const std::string& input = options.inputs.front();
    // No limit: the form of the largest library is tens of gigabytes. The reader takes the
    // file a piece at a time, builds no tree beside it and stops at the first value that
    // cannot belong to a library.
    FileReader file;
    if (FileContents opened = openFileReader(input, file); !opened.ok()) {
        report(err, input, readFailure(opened.error, opened.reason));
        return kExitError;
    }
    JsonLibrary json = readLibraryJson(file);
    // Looked at before the faults, so that a file not read to its end is reported as that and not
    // by what its form seems to lack.
    if (json.readError != 0 || json.grew) {
        report(err, input,
               json.grew ? _("too large: the file grew while it was read")
                         : readFailure(FileError::Read, std::strerror(json.readError)));
        err << "symlib: " << options.output << ": " << _("not written") << "\n";
        return kExitError;
    }
    if (json.noMemory) {
        report(err, input, _("not enough memory to read the library it holds"));
        err << "symlib: " << options.output << ": " << _("not written") << "\n";
        return kExitError;
    }
    // All the faults gathered are reported, and a single one is enough to refuse the library.
    if (!json.faults.empty()) {
        for (const std::string& fault : json.faults)
            report(err, input, fault);
        err << "symlib: " << options.output << ": " << _("not written") << "\n";
        return kExitError;
    }
    // The output is first touched after every check has passed, so a refused import leaves an
    // existing file alone.
    const std::vector<std::uint8_t> bytes = encodeStoredLibrary(json.list.get());
    return writeOutput(options.output, bytes, out, err) ? kExitOk : kExitError;
}

} // namespace symlib
