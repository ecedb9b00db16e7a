// symlib's outputs in the web page: the library's KiCad and JSON forms and its overview
// sheet as SVG and PNG, and a library made from its JSON form, by symlib's own code. This is
// the program of the page's toolkit worker (web/toolkit_worker.js), a module of its own apart
// from the editor's: it is given a library's bytes, streams what it makes to the page in
// pieces and is ended when done, so that its memory goes with it and whatever it runs into
// leaves the editor as it was.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/kicad_export.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/progress.h"
#include "symlib/outputs/render_png.h"
#include "symlib/outputs/render_svg.h"
#include "symlib/outputs/sheet_plan.h"

// clang-format off
// A piece of the output, to the page. The worker keeps it as a Blob, which lives outside the
// module's memory.
EM_JS(void, symed_toolkit_piece, (const std::uint8_t* bytes, std::size_t size), {
    Module.symedPiece(HEAPU8.subarray(bytes, bytes + size));
});

EM_JS(void, symed_toolkit_progress, (std::size_t done, std::size_t total), {
    Module.symedProgress(done, total);
});
// clang-format on

namespace {

// The page's outputs, numbered as toolkit.js numbers them.
enum class Output { Kicad = 0, Json = 1, SheetSvg = 2, SheetPng = 3 };

// Pieces of this size go to the page: few enough calls, little memory held.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

std::vector<std::uint8_t> input;   // a library's bytes, or a JSON text
std::vector<std::uint8_t> pending; // the output not yet handed to the page
std::string message; // what the work has to say, a line each, as symlib says it without "symlib: "

void say(const std::string& file, const std::string& what) {
    message += file + ": " + what + "\n";
}

void flush() {
    if (!pending.empty())
        symed_toolkit_piece(pending.data(), pending.size());
    pending.clear();
}

// The output as it is made, handed to the page a piece at a time.
bool toPage(std::span<const std::uint8_t> bytes) {
    pending.insert(pending.end(), bytes.begin(), bytes.end());
    if (pending.size() >= kPieceBytes)
        flush();
    return true;
}

bool keep(std::string_view text) {
    return toPage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A progress the page shows, element by element, for work that takes more than a moment.
symlib::Progress pageProgress(std::size_t total) {
    symlib::Progress progress = symlib::startProgress("", total);
    progress.terminal = false;
    progress.report = [](std::size_t done, std::size_t all) { symed_toolkit_progress(done, all); };
    return progress;
}

// The sheet as symlib's render --sheet makes it: elements too large are left off with a
// word, a sheet too large is not made.
bool makeSheet(const std::string& name, const std::vector<CElement*>& elements, int scale,
               bool png) {
    const symlib::SheetPlan plan = symlib::planSheet(elements, scale);
    for (const std::string& leftOff : plan.leftOff)
        say(name, leftOff);
    if (!plan.problem.empty()) {
        say(name, "sheet not drawn: " + plan.problem + "; try a smaller scale");
        return false;
    }
    if (!png)
        return keep(symlib::sheetSvg(plan.layout, plan.symbols));
    const platform::Framebuffer sheet = symlib::drawSheetPicture(plan.layout, elements, scale);
    std::string failure;
    if (platform::writePng(sheet, symlib::kScreenBackground, toPage, &failure))
        return true;
    say(name, failure);
    return false;
}

} // namespace

extern "C" {

// Room for the next call's input, `size` bytes.
EMSCRIPTEN_KEEPALIVE std::uint8_t* symed_toolkit_input(std::size_t size) {
    input.assign(size, 0);
    return input.data();
}

// Exports the library whose bytes are the input, named `name` in what is said, as `output` at
// grid step `scale` (for the sheets). Returns whether the output was made; its pieces went to
// the page.
EMSCRIPTEN_KEEPALIVE int symed_toolkit_export(const char* name, int output, int scale) {
    symlib::LoadedLibrary library;
    const symlib::LoadResult loaded = symlib::parseLibraryBytes(input, library);
    input = {};
    if (loaded.error != symlib::LoadError::None) {
        say(name, symlib::loadFailureText(loaded));
        return 0;
    }
    const std::vector<CElement*>& elements = library.elements;
    bool made = false;
    std::string failure;
    switch (Output(output)) {
    case Output::Kicad: {
        symlib::Progress progress = pageProgress(elements.size());
        failure = symlib::writeKicadLibrary(elements, symlib::kicadSymbolNames(elements), {},
                                            toPage, &progress);
        made = failure.empty();
        break;
    }
    case Output::Json: {
        symlib::Progress progress = pageProgress(elements.size());
        failure = symlib::writeLibraryJson(elements, toPage, &progress);
        made = failure.empty();
        break;
    }
    case Output::SheetSvg:
    case Output::SheetPng:
        made = makeSheet(name, elements, scale, Output(output) == Output::SheetPng);
        break;
    }
    if (!failure.empty())
        say(name, failure);
    flush();
    return made ? 1 : 0;
}

// The library file the JSON text of the input, the file `name`, describes, as symlib's import
// writes it; the faults, each led by its place ("$.elements[3].stringID: ..."), when it
// describes none.
EMSCRIPTEN_KEEPALIVE int symed_toolkit_import(const char* name) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const symlib::JsonLibrary json = symlib::readLibraryJson(text);
    input = {};
    for (const std::string& fault : json.faults)
        say(name, fault);
    if (!json.faults.empty())
        return 0;
    const std::vector<std::uint8_t> bytes = symlib::encodeStoredLibrary(json.list.get());
    toPage(bytes);
    flush();
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* symed_toolkit_message() {
    return message.c_str();
}

} // extern "C"
