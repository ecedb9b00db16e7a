#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>

#include <sched.h>

#include "platform/encode/png.h"
#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/file_names.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/pictures.h"
#include "symlib/outputs/progress.h"
#include "symlib/outputs/render_png.h"
#include "symlib/outputs/render_svg.h"
#include "symlib/outputs/sheet_plan.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

const char* extensionOf(PictureFormat format) {
    return format == PictureFormat::Png ? "png" : "svg";
}

// Whether the picture of element i, covering `area`, can be made; when not, says why and
// what becomes of the element (`otherwise`).
bool pictureFits(const PixelRect& area, std::size_t i, const CElement& e,
                 const RenderOptions& options, const char* otherwise, std::ostream& err) {
    const std::string problem = pictureSizeProblem(area.width(), area.height());
    if (!problem.empty())
        report(err, options.library,
               elementLabel(i, fieldText(e.stringID)) + " " + otherwise + ": " + problem);
    return problem.empty();
}

// Pictures are drawn in several threads once each thread gets at least this many.
constexpr std::size_t kPicturesPerThread = 64;
// No more threads than this: past two, the time of a large render is that of creating and
// renaming its files in one folder, which the system does one at a time (32 768 pictures:
// 2.2 s on one processor, 1.45 s on two, three or four, 1.5 s on eight or fifteen, with
// ever more of the processors' time spent waiting for the folder).
constexpr std::size_t kMaxThreads = 4;

// The processors this process may run on (taskset and cgroups included).
std::size_t usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::size_t(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// One picture to make: the element's index and where it goes.
struct PictureJob {
    std::size_t element;
    std::string path;
    PixelRect area;
};

// Makes the files of `jobs` in as many threads as pay, stopping at the first failure;
// `progress` follows the number done. Returns the failure, if any.
OutputResult makePictures(const std::vector<PictureJob>& jobs, const RenderOptions& options,
                          const LoadedLibrary& library, FileBatch& batch, Progress& progress) {
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    OutputResult failure;
    auto work = [&] {
        for (std::size_t j; !stop && (j = next++) < jobs.size();) {
            const PictureJob& job = jobs[j];
            const CElement& e = *library.elements[job.element];
            OutputResult result;
            // A thread may not end in an exception: memory running out is this picture's
            // failure.
            try {
                const SymbolLayout s = symbolLayout(e, options.scale);
                result = options.format == PictureFormat::Png
                             ? stagePicture(batch, job.path, drawSymbolPicture(s, job.area),
                                            kScreenBackground)
                             : stageOutput(batch, job.path,
                                           bytesOf(symbolSvg(s, job.area,
                                                             std::string(fieldText(e.stringID)))));
            } catch (const std::bad_alloc&) {
                result = OutputResult{job.path, _("not enough memory to draw it")};
            }
            if (!result.ok()) {
                std::lock_guard lock(failureMutex);
                if (failure.ok())
                    failure = std::move(result);
                stop = true;
            }
            ++done;
        }
    };
    const std::size_t threads = std::clamp(jobs.size() / kPicturesPerThread, std::size_t(1),
                                           std::min(usableProcessors(), kMaxThreads));
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // On a terminal one more thread redraws the bar from the count of pictures done; this
    // one draws pictures like the others.
    std::atomic<bool> finished{false};
    std::thread watcher;
    if (progress.terminal)
        watcher = std::thread([&] {
            while (!finished) {
                advanceProgress(progress, done);
                std::this_thread::sleep_for(kProgressInterval);
            }
        });
    work();
    for (std::thread& t : helpers)
        t.join();
    finished = true;
    if (watcher.joinable())
        watcher.join();
    advanceProgress(progress, done);
    return failure;
}

// One file per element (or the one asked for) in the directory options.output. The first
// file that cannot be written ends the render, and then no picture is replaced.
int renderElements(const RenderOptions& options, const LoadedLibrary& library, std::ostream& err) {
    // Claimed before anything is drawn: a render into the same folder at the same time is
    // refused at once, and never mixes its pictures with these.
    FileBatch batch(options.output);
    if (const OutputResult begun = beginOutputFolder(batch); !begun.ok()) {
        report(err, begun.file, begun.reason);
        return kExitError;
    }
    const std::size_t count = library.elements.size();
    std::size_t first = 0, last = count;
    if (options.element != 0) {
        first = std::size_t(options.element - 1);
        last = first + 1;
    }
    int status = kExitOk;
    std::vector<PictureJob> jobs;
    for (std::size_t i = first; i < last; ++i) {
        const CElement& e = *library.elements[i];
        const PixelRect area = pictureArea(symbolLayout(e, options.scale));
        // An SVG is vectors: only a PNG's pixels are counted.
        if (options.format == PictureFormat::Png &&
            !pictureFits(area, i, e, options, _("not drawn"), err)) {
            status = kExitError;
            continue;
        }
        const std::string name =
            pictureFileName(i, count, fieldText(e.stringID), extensionOf(options.format));
        jobs.push_back({i, (std::filesystem::path(options.output) / name).string(), area});
    }
    Progress progress = startProgress("render", jobs.size());
    OutputResult result = makePictures(jobs, options, library, batch, progress);
    if (!result.ok())
        result.reason += kNothingReplaced; // the batch goes without being committed
    else
        result = commitOutputs(batch);
    finishProgress(progress);
    if (!result.ok()) {
        report(err, result.file, result.reason);
        return kExitError;
    }
    return status;
}

// The sheet as the bytes of standard output, the PNG encoded straight into the stream (which
// may be a file opened for appending, or a pipe).
bool sheetToStandardOutput(const RenderOptions& options, const SheetLayout& layout,
                           const LoadedLibrary& library, const std::vector<SymbolLayout>& symbols,
                           Progress* progress, std::ostream& out, std::ostream& err) {
    if (options.format == PictureFormat::Svg)
        return writeToStandardOutput(out, sheetSvg(layout, symbols), err);
    const platform::Framebuffer sheet =
        drawSheetPicture(layout, library.elements, options.scale, progress);
    std::string failure;
    const bool encoded = platform::writePng(
        sheet, kScreenBackground,
        [&out](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return bool(out);
        },
        &failure);
    if (encoded)
        return writeToStandardOutput(out, {}, err);
    err << "symlib: " << _("standard output: ") << failure << "\n";
    return false;
}

int renderSheet(const RenderOptions& options, const LoadedLibrary& library, std::ostream& out,
                std::ostream& err) {
    const SheetPlan plan = planSheet(library.elements, options.scale);
    for (const std::string& leftOff : plan.leftOff)
        report(err, options.library, leftOff);
    const int status = plan.leftOff.empty() ? kExitOk : kExitError;
    if (!plan.problem.empty()) {
        report(err, options.output,
               _("sheet not drawn: ") + plan.problem + _("; try a smaller --scale"));
        return kExitError;
    }
    const SheetLayout& layout = plan.layout;
    const std::vector<SymbolLayout>& geometries = plan.symbols;
    Progress progress = startProgress("render", layout.cells.size());
    if (options.output == kStandardOutput) {
        const bool written =
            sheetToStandardOutput(options, layout, library, geometries, &progress, out, err);
        finishProgress(progress);
        return written ? status : kExitError;
    }
    const OutputResult result =
        options.format == PictureFormat::Png
            ? writePictureFile(options.output,
                               drawSheetPicture(layout, library.elements, options.scale, &progress),
                               kScreenBackground)
            : writeOutput(options.output, bytesOf(sheetSvg(layout, geometries)));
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
    const LoadResult result = loadLibrary(options.library, library);
    if (!result.ok()) {
        report(err, options.library, loadFailureText(result));
        return kExitError;
    }
    if (options.element != 0 && std::size_t(options.element) > library.elements.size()) {
        report(err, options.library,
               _("there is no element ") + std::to_string(options.element) +
                   _("; the library has ") + std::to_string(library.elements.size()));
        return kExitError;
    }
    return options.sheet ? renderSheet(options, library, out, err)
                         : renderElements(options, library, err);
}

} // namespace symlib
