/*
 * Loads a library and writes it as JSON, as KiCad symbol libraries or as Lepton symbol files. The
 * library is opened before anything is written, so one that cannot be read leaves the output
 * untouched. A single output is streamed from a source function to standard output or a file.
 * Several outputs are staged in a batch and put in place only once all of them have been staged.
 * Progress is finished after success and failure alike.
 */
#include "symlib/commands/export_command.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "symlib/commands/commands.h"
#include "symlib/commands/file_names.h"
#include "symlib/commands/lepton_export.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/kicad_export.h"
#include "symlib/outputs/progress.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

// What `source` makes, to standard output for "-", else to the file, written as the editor
// saves.
bool writeOutput(const std::string& path, const ByteSource& source, std::ostream& out,
                 std::ostream& err) {
    if (path == kStandardOutput) {
        // Returns false once the stream has failed, which tells the source that its bytes are no
        // longer taken.
        source([&out](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return bool(out);
        });
        // No bytes are left to write; the call flushes, and reports a failure left on the stream
        // by the sink.
        return writeToStandardOutput(out, {}, err);
    }
    if (const OutputResult result = symlib::writeOutput(path, source); !result.ok()) {
        report(err, result.file, result.reason);
        return false;
    }
    return true;
}

// Puts the batch's files in place unless staging them failed (`result`); says what failed.
bool commit(FileBatch& batch, OutputResult result, std::ostream& err) {
    // After a failed staging the commit is skipped and the staging failure is what gets reported.
    if (result.ok())
        result = commitOutputs(batch);
    if (!result.ok())
        report(err, result.file, result.reason);
    return result.ok();
}

} // namespace

std::string numberedPath(const std::string& path, std::size_t index, std::size_t count) {
    const std::filesystem::path p(path);
    std::filesystem::path numbered = p;
    // Only the last extension counts: "out/lib.v2.kicad_sym" with index 0 of 12 gives
    // "out/lib.v2_01.kicad_sym". The path must have a file name, which exportKicad checks before
    // it comes here.
    numbered.replace_filename(p.stem().string() + "_" + paddedNumber(index, count) +
                              p.extension().string());
    return numbered.string();
}

int exportJson(const ExportOptions& options, const LoadedLibrary& library, std::ostream& out,
               std::ostream& err) {
    Progress progress = startProgress("export", library.elements.size());
    const bool written = writeOutput(
        options.output,
        [&](const ByteSink& sink) { return writeLibraryJson(library.elements, sink, &progress); },
        out, err);
    finishProgress(progress);
    return written ? kExitOk : kExitError;
}

int exportKicad(const ExportOptions& options, const LoadedLibrary& library, std::ostream& out,
                std::ostream& err) {
    // Named over the whole library before any split, so the names do not depend on where the parts
    // begin. They run parallel to the elements, and each part takes the same stretch of both.
    const std::vector<std::string> names = kicadSymbolNames(library.elements);
    const std::span<CElement* const> elements = library.elements;
    Progress progress = startProgress("export", elements.size());
    auto part = [&](std::size_t first, std::size_t last) -> ByteSource {
        // first and last are copied because they belong to the outer call, which has returned by
        // the time the source runs. The rest is held by reference, so a source must not outlive
        // exportKicad.
        return [&, first, last](const ByteSink& sink) {
            return writeKicadLibrary(elements.subspan(first, last - first),
                                     std::span(names).subspan(first, last - first), options.fields,
                                     sink, &progress, first);
        };
    };
    bool written;
    // A library that fits in one part keeps the plain output name, without a number, and may still
    // go to standard output.
    if (options.split == 0 || elements.size() <= options.split) {
        written = writeOutput(options.output, part(0, elements.size()), out, err);
    } else if (const OutputResult refused = refuseNoFileName(options.output); !refused.ok()) {
        report(err, refused.file, refused.reason);
        written = false;
    } else {
        std::filesystem::path folder = std::filesystem::path(options.output).parent_path();
        // A bare file name has an empty parent path, so the current directory is named explicitly.
        FileBatch batch(folder.empty() ? "." : folder.string());
        // Rounds up: 25 symbols split by 10 make (25 + 9) / 10 = 3 parts, covering 0-9, 10-19 and
        // 20-24.
        const std::size_t parts = (elements.size() + options.split - 1) / options.split;
        OutputResult result;
        // Stops at the first part that cannot be staged; commit then reports that failure and puts
        // no part in place.
        for (std::size_t k = 0; k < parts && result.ok(); ++k) {
            const std::size_t first = k * options.split;
            result = stageOutput(batch, numberedPath(options.output, k, parts),
                                 part(first, std::min(first + options.split, elements.size())));
        }
        written = commit(batch, std::move(result), err);
    }
    finishProgress(progress);
    return written ? kExitOk : kExitError;
}

int exportLepton(const ExportOptions& options, const LoadedLibrary& library, std::ostream& err) {
    FileBatch batch(options.output);
    // The folder has to be ready before the first symbol is staged into it.
    if (const OutputResult begun = beginOutputFolder(batch); !begun.ok()) {
        report(err, begun.file, begun.reason);
        return kExitError;
    }
    const std::size_t count = library.elements.size();
    Progress progress = startProgress("export", count);
    OutputResult result;
    for (std::size_t i = 0; i < count && result.ok(); ++i) {
        const CElement& e = *library.elements[i];
        // The number in front keeps the files apart when two elements share a type name.
        const std::string name = pictureFileName(i, count, fieldText(e.stringID), "sym");
        const std::string text =
            leptonSymbol(e, "element_" + std::to_string(i + 1), options.fields);
        // The bytes are a view of `text`, which lasts until the end of this turn of the loop.
        result = stageOutput(batch, (std::filesystem::path(options.output) / name).string(),
                             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        advanceProgress(progress, i + 1);
    }
    const bool written = commit(batch, std::move(result), err);
    finishProgress(progress);
    return written ? kExitOk : kExitError;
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
    // Reached only if `to` holds none of the three enumerators.
    return kExitError;
}

} // namespace symlib
