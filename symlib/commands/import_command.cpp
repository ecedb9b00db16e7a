/*
 * Builds a library from foreign symbols or from its JSON form and writes it to the one output.
 * KiCad and Lepton files are all read first, then the wanted symbols are picked and appended one
 * by one to an element list; JSON comes from a single file, read in pieces. The library is encoded
 * only after reading has ended without an error, so a failed import does not touch the output.
 * Symbols left out or imported with warnings do not stop the writing, but they show in the exit
 * status.
 */
#include "symlib/commands/import_command.h"

#include <filesystem>
#include <limits>
#include <ostream>

#include "CLIB/format/library_codec.h"
#include "platform/files/safe_file.h"
#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/kicad_import.h"
#include "symlib/commands/lepton_import.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

using language::fill;

namespace {

using library_format::kMaxElements;

// A symbol of one of the files, and the one that draws it.
struct Source {
    // Points at a string in options.inputs, so the options must outlive the sources.
    const std::string* file;
    ForeignSymbol symbol;
    // An index, because the vector may move its items as later files are read. A symbol that draws
    // itself holds its own index.
    std::size_t drawnBy; // index into the sources
};

std::string placeOf(const std::string& file, std::size_t line) {
    return file + ":" + std::to_string(line);
}

std::string symbolLabel(const ForeignSymbol& symbol) {
    return fill(_("symbol \"{}\""), {shortUtf8(symbol.name)});
}

// Reads every file into `sources`; false, said on `err`, at the first that cannot be read.
bool readSources(const ImportOptions& options, std::vector<Source>& sources, std::ostream& err) {
    for (const std::string& path : options.inputs) {
        FileContents file;
        if (!readInputFile(path, file, err))
            return false;
        // A view of file.bytes, which is gone after this turn of the loop; nothing kept in
        // `sources` may point into it.
        const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()),
                                    file.bytes.size());
        if (options.from == ImportFormat::Lepton) {
            LeptonFile symbol =
                readLeptonSymbol(text, std::filesystem::path(path).filename().string());
            if (!symbol.fault.empty()) {
                report(err, placeOf(path, symbol.faultLine), symbol.fault);
                return false;
            }
            // The size before the push is this symbol's own index: it draws itself.
            sources.push_back({&path, std::move(symbol.symbol), sources.size()});
            continue;
        }
        KicadLibrary library = readKicadLibrary(text);
        if (!library.fault.empty()) {
            report(err, placeOf(path, library.faultLine), library.fault);
            return false;
        }
        // library.drawnBy counts within its own file, so it is shifted by the symbols already
        // read: with 5 sources present, 2 becomes 7. The size is taken before the loop because the
        // pushes change it.
        const std::size_t first = sources.size();
        for (std::size_t i = 0; i < library.symbols.size(); ++i)
            sources.push_back({&path, std::move(library.symbols[i]), first + library.drawnBy[i]});
    }
    return true;
}

// The sources to import, in order: those `names` name, or all of them.
bool pick(const ImportOptions& options, const std::vector<Source>& sources,
          std::vector<std::size_t>& picked, std::ostream& err) {
    if (options.symbols.empty()) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            picked.push_back(i);
        return true;
    }
    for (const std::string& name : options.symbols) {
        // The size of `sources` means "not found yet".
        std::size_t found = sources.size();
        // Stops at the first match, so with several files the earlier one wins. A name matches
        // either as stored or as kicadNameRead gives it.
        for (std::size_t i = 0; i < sources.size() && found == sources.size(); ++i)
            if (sources[i].symbol.name == name || kicadNameRead(sources[i].symbol.name) == name)
                found = i;
        if (found == sources.size()) {
            report(err, options.inputs.size() == 1 ? options.inputs.front() : options.inputs.back(),
                   fill(options.inputs.size() == 1 ? _("no symbol \"{}\"")
                                                   : _("no symbol \"{}\" in these files"),
                        {shortUtf8(name)}));
            return false;
        }
        // A name given twice is picked twice, and makes two elements.
        picked.push_back(found);
    }
    return true;
}

} // namespace

bool readInputFile(const std::string& path, FileContents& file, std::ostream& err) {
    file = readWholeFile(path, std::numeric_limits<std::size_t>::max());
    // Tested ahead of the general failure to give it a message of its own.
    if (file.error == FileError::NoMemory) {
        report(err, path, _("not enough memory to read the file"));
        return false;
    }
    if (!file.ok()) {
        report(err, path, readFailure(file.error, file.reason));
        return false;
    }
    return true;
}

int readSymbolImport(const ImportOptions& options, ElementList& list, std::ostream& err) {
    std::vector<Source> sources;
    std::vector<std::size_t> picked;
    if (!readSources(options, sources, err) || !pick(options, sources, picked, err))
        return kExitError;
    // Naming symbols makes each of them required: a refused one ends the import. Without names a
    // refused symbol is left out and the import goes on with a warning status.
    const bool chosen = !options.symbols.empty();
    int status = kExitOk;
    // The end of the list being built; it stays null until the first element is made.
    CElement* last = nullptr;
    std::size_t count = 0;
    for (std::size_t index : picked) {
        const Source& source = sources[index];
        const std::string place = placeOf(*source.file, source.symbol.line);
        const std::string label = symbolLabel(source.symbol);
        // Tested before appending, so exactly kMaxElements elements are still accepted, and
        // refused symbols do not use up the limit.
        if (count == kMaxElements) {
            list.reset();
            report(err, place,
                   label + ": " +
                       fill(_("past the {} elements a library holds"),
                            {std::to_string(kMaxElements)}));
            return kExitError;
        }
        const SymbolImport made =
            appendSymbolElement(source.symbol, sources[source.drawnBy].symbol, last);
        // The list takes ownership as soon as there is a first element. This comes before the
        // failure checks, so that their reset frees what has been made so far.
        if (!list && last != nullptr)
            list.reset(last);
        if (made.noMemory) {
            list.reset();
            report(err, place, label + ": " + _("not enough memory to import it"));
            return kExitError;
        }
        if (!made.refused.empty()) {
            report(err, place, label + ": " + made.refused + (chosen ? "" : _("; left out")));
            if (chosen) {
                list.reset();
                return kExitError;
            }
            // Once set, the warning status stays: later symbols that import cleanly do not put it
            // back to kExitOk.
            status = kExitWarnings;
            continue;
        }
        ++count;
        for (const std::string& warning : made.warnings)
            report(err, place, label + ": " + warning);
        if (!made.warnings.empty())
            status = kExitWarnings;
    }
    // Without this, an import in which every symbol was refused would go on to write an empty
    // library with just a warning status.
    if (count == 0) {
        report(err, options.inputs.front(), _("no symbol to make an element of"));
        return kExitError;
    }
    return status;
}

int runImport(const ImportOptions& options, std::ostream& out, std::ostream& err) {
    if (options.from != ImportFormat::Json) {
        ElementList list;
        const int status = readSymbolImport(options, list, err);
        // kExitWarnings passes through here: the library is still written, and the status is
        // returned once the write has succeeded.
        if (status == kExitError) {
            err << "symlib: " << options.output << ": " << _("not written") << "\n";
            return kExitError;
        }
        // A failed write outranks the warnings.
        return writeOutput(options.output, encodeStoredLibrary(list.get()), out, err) ? status
                                                                                      : kExitError;
    }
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
    // A failed read or a growing file is reported in place of any faults found in the text. Growth
    // is tested first for the message, since readError may then be 0.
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
    // All the faults collected are listed, followed by a single line saying that the output was
    // not written.
    if (!json.faults.empty()) {
        for (const std::string& fault : json.faults)
            report(err, input, fault);
        err << "symlib: " << options.output << ": " << _("not written") << "\n";
        return kExitError;
    }
    // Encoded in full before the output is opened.
    const std::vector<std::uint8_t> bytes = encodeStoredLibrary(json.list.get());
    return writeOutput(options.output, bytes, out, err) ? kExitOk : kExitError;
}

} // namespace symlib
