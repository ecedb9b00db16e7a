/*
 * Draws a library as pictures, one file per element or all elements on one sheet, and turns
 * failures into messages and an exit status. runRender loads the library, checks the requested
 * element number and picks the route. Both routes measure a symbol before drawing it, so one that
 * is too large is reported and skipped while the others go on. Files are first staged in a batch
 * and committed at the end; a sheet for standard output is written directly, without a batch.
 */
#include <filesystem>
#include <ostream>
#include <system_error>

#include "symlib/commands.h"
#include "symlib/file_names.h"
#include "symlib/library_io.h"
#include "symlib/output_files.h"
#include "symlib/pictures.h"
#include "symlib/progress.h"
#include "symlib/render_png.h"
#include "symlib/render_svg.h"
#include "symlib/text_display.h"

namespace symlib {

namespace {

void report(std::ostream& err, const std::string& file, const std::string& what) {
    err << "symlib: " << file << ": " << what << "\n";
}

const char* extensionOf(PictureFormat format) {
    return format == PictureFormat::Png ? "png" : "svg";
}

// A view, not a copy, so the text must outlive it. The temporaries passed in below live until the
// staging call returns, and a view kept longer than that would dangle.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The type name under a symbol of the sheet; its number for an element without one.
std::string sheetLabel(std::size_t index, const CElement& e) {
    // The name stays in code page 866 bytes here, whereas messages get UTF-8 through elementLabel.
    std::string_view name = fieldText(e.stringID);
    return name.empty() ? std::to_string(index + 1) : std::string(name);
}

// One file per element (or the one asked for) in the directory options.output.
int renderElements(const RenderOptions& options, const LoadedLibrary& library, std::ostream& err) {
    std::error_code failure;
    // A directory that already exists is no error, but the call then returns false, so the error
    // code is tested and not the return value.
    std::filesystem::create_directories(options.output, failure);
    if (failure) {
        report(err, options.output, "cannot create the directory: " + failure.message());
        return kExitError;
    }
    const std::size_t count = library.elements.size();
    // The range is half open and options.element counts from 1, with 0 for all: element 3 gives
    // first 2 and last 3. runRender has already refused numbers beyond the library.
    std::size_t first = 0, last = count;
    if (options.element != 0) {
        first = std::size_t(options.element - 1);
        last = first + 1;
    }
    int status = kExitOk;
    OutputBatch batch;
    // A failure is reported and remembered but does not stop the loop, and nothing sets the status
    // back to success afterwards.
    auto written = [&](const OutputResult& result) {
        if (!result.ok()) {
            report(err, result.file, result.reason);
            status = kExitError;
        }
    };
    Progress progress = startProgress("render", last - first);
    for (std::size_t i = first; i < last; ++i) {
        CElement& e = *library.elements[i];
        // Index and count are those of the whole library even when one element is drawn, so the
        // name is built from the same values as in a full run.
        const std::string name =
            pictureFileName(i, count, fieldText(e.stringID), extensionOf(options.format));
        const std::string path = (std::filesystem::path(options.output) / name).string();
        const SymbolLayout g = symbolLayout(e, options.scale);
        const PixelRect area = pictureArea(g);
        // Checked before any drawing, so no framebuffer of the refused size is ever allocated.
        if (std::string problem = pictureSizeProblem(area.width(), area.height());
            !problem.empty()) {
            report(err, options.library,
                   elementLabel(i, fieldText(e.stringID)) + " not drawn: " + problem);
            status = kExitError;
            continue;
        }
        // The PNG is drawn afresh from the element, the SVG from the layout g; both are cropped to
        // the same area.
        if (options.format == PictureFormat::Png)
            written(stagePicture(batch, path, drawSymbolPicture(e, options.scale, area),
                                 kScreenBackground));
        else
            written(stageFile(batch, path,
                              bytesOf(symbolSvg(g, area, std::string(fieldText(e.stringID))))));
        // Counted from the start of the range, so a single element ends at 1 of 1. A skipped
        // element does not get here, but the next one drawn reports a count that includes it.
        advanceProgress(progress, i - first + 1);
    }
    // Reached even when some elements failed, so the pictures that were staged are still
    // committed. A failed commit sets the status through the same lambda.
    written(commitOutputs(batch));
    finishProgress(progress);
    return status;
}

// The sheet as the bytes of standard output. A PNG goes through the picture writer by the
// name of standard output, so that there is one PNG writer.
bool sheetToStandardOutput(const RenderOptions& options, const SheetLayout& layout,
                           const LoadedLibrary& library, const std::vector<SymbolLayout>& symbols,
                           Progress* progress, std::ostream& out, std::ostream& err) {
    if (options.format == PictureFormat::Svg)
        return writeToStandardOutput(out, sheetSvg(layout, symbols), err);
    const platform::Framebuffer sheet =
        drawSheetPicture(layout, library.elements, options.scale, progress);
    // The PNG writer reaches standard output by its path, past this stream, so bytes still
    // buffered in `out` must leave first to keep their order.
    out.flush();
    std::string failure;
    if (platform::writePng(sheet, kScreenBackground, "/dev/stdout", &failure))
        return true;
    err << "symlib: standard output: " << failure << "\n";
    return false;
}

int renderSheet(const RenderOptions& options, const LoadedLibrary& library, std::ostream& out,
                std::ostream& err) {
    // Becomes an error when an element is left off, although the sheet with the remaining ones is
    // still made.
    int status = kExitOk;
    std::vector<SheetCell> cells;
    std::vector<SymbolLayout> geometries;
    for (std::size_t i = 0; i < library.elements.size(); ++i) {
        const CElement& e = *library.elements[i];
        SymbolLayout g = symbolLayout(e, options.scale);
        const PixelRect area = pictureArea(g);
        if (std::string problem = pictureSizeProblem(area.width(), area.height());
            !problem.empty()) {
            report(err, options.library,
                   elementLabel(i, fieldText(e.stringID)) + " left off the sheet: " + problem);
            status = kExitError;
            continue;
        }
        // Both vectors grow together, after the size check, so equal positions describe the same
        // element. The cell also keeps the library index, because positions shift: if index 1 of
        // three elements is left off, the second cell holds index 2.
        cells.push_back({i, area, 0, 0, 0, 0, sheetLabel(i, e)});
        geometries.push_back(std::move(g));
    }
    const SheetLayout layout = layoutSheet(std::move(cells));
    // Symbols that fit one by one can still add up to a sheet that does not. This must precede
    // drawSheetPicture, which converts the width and height to int and allocates the whole
    // picture.
    if (std::string problem = pictureSizeProblem(layout.width, layout.height); !problem.empty()) {
        report(err, options.output, "sheet not drawn: " + problem + "; try a smaller --scale");
        return kExitError;
    }
    // The total is the number of cells, not of elements, to match the count drawSheetPicture
    // reports.
    Progress progress = startProgress("render", layout.cells.size());
    if (options.output == kStandardOutput) {
        const bool written =
            sheetToStandardOutput(options, layout, library, geometries, &progress, out, err);
        finishProgress(progress);
        // A sheet written in full still returns an error status if elements were left off it.
        return written ? status : kExitError;
    }
    OutputBatch batch;
    OutputResult result =
        options.format == PictureFormat::Png
            ? stagePicture(batch, options.output,
                           drawSheetPicture(layout, library.elements, options.scale, &progress),
                           kScreenBackground)
            : stageFile(batch, options.output, bytesOf(sheetSvg(layout, geometries)));
    // Nothing is committed after a failed staging. Either failure ends up in the same result, so
    // one report below serves both.
    if (result.ok())
        result = commitOutputs(batch);
    finishProgress(progress);
    if (!result.ok()) {
        report(err, result.file, result.reason);
        return kExitError;
    }
    return status;
}

} // namespace

int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    // The element pointers used by both routes come from `library`, so it has to live until the
    // drawing is done.
    const LoadResult result = loadLibrary(options.library, library);
    if (result.error != LoadError::None) {
        report(err, options.library,
               result.error == LoadError::Damaged ? "damaged library: " + result.message
                                                  : result.message);
        return kExitError;
    }
    // With five elements 5 passes and 6 is refused; a negative number would become huge in the
    // cast and be refused too. That lets renderElements subtract 1 without a check of its own.
    if (options.element != 0 && std::size_t(options.element) > library.elements.size()) {
        report(err, options.library,
               "there is no element " + std::to_string(options.element) + "; the library has " +
                   std::to_string(library.elements.size()));
        return kExitError;
    }
    // The sheet takes precedence: renderSheet does not look at options.element.
    return options.sheet ? renderSheet(options, library, out, err)
                         : renderElements(options, library, err);
}

} // namespace symlib
