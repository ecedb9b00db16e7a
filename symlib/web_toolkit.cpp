// symlib's outputs in the web page: the library's KiCad and JSON forms and its overview
// sheet as SVG and PNG, and a library made from its JSON form, by symlib's own code. The
// page's controls (web/toolkit.js) call Module.symedToolkit, which this file sets up.
//
// The calls come from the page while the editor waits for an event, so the editor's list
// is between commands; they read it and draw only into pictures of their own.

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/framebuffer.h"
#include "shell/editor.h"
#include "symlib/json_form.h"
#include "symlib/kicad_export.h"
#include "symlib/library_io.h"
#include "symlib/render_png.h"
#include "symlib/render_svg.h"
#include "symlib/sheet_plan.h"

namespace {

// The page's outputs, numbered as toolkit.js numbers them.
enum class Output { Kicad = 0, Json = 1, SheetSvg = 2, SheetPng = 3 };

// What the last call made: its bytes, and what it has to say, one line each, as symlib
// says it on its error output without the "symlib: " before each line.
struct ToolkitResult {
    bool made = false;
    std::vector<std::uint8_t> bytes;
    std::string message;
};

std::vector<std::uint8_t> input; // a path, or a JSON text
std::string inputName;           // the JSON file's name, for the messages
ToolkitResult result;

void say(const std::string& file, const std::string& what) {
    result.message += file + ": " + what + "\n";
}

void keep(std::string_view text) {
    result.bytes.assign(text.begin(), text.end());
    result.made = true;
}

// The library to export: the file `path` in the page's folder, or the editor's own list
// for an empty path. False, said, when the file cannot be read as a library.
bool libraryFor(const std::string& path, symlib::LoadedLibrary& library,
                std::vector<CElement*>& elements) {
    if (path.empty()) {
        for (CElement* e = felem; e != nullptr; e = e->next)
            elements.push_back(e);
        return true;
    }
    const symlib::LoadResult loaded = symlib::loadLibrary(path, library);
    if (loaded.error != symlib::LoadError::None) {
        say(path, symlib::loadFailureText(loaded));
        return false;
    }
    elements = library.elements;
    return true;
}

// The sheet as symlib's render --sheet makes it: elements too large are left off with a
// word, a sheet too large is not made.
void makeSheet(const std::string& name, const std::vector<CElement*>& elements, int scale,
               bool png) {
    const symlib::SheetPlan plan = symlib::planSheet(elements, scale);
    for (const std::string& leftOff : plan.leftOff)
        say(name, leftOff);
    if (!plan.problem.empty()) {
        say(name, "sheet not drawn: " + plan.problem + "; try a smaller scale");
        return;
    }
    if (!png) {
        keep(symlib::sheetSvg(plan.layout, plan.symbols));
        return;
    }
    const platform::Framebuffer sheet = symlib::drawSheetPicture(plan.layout, elements, scale);
    std::string failure;
    result.made = platform::writePng(
        sheet, symlib::kScreenBackground,
        [](std::span<const std::uint8_t> bytes) {
            result.bytes.insert(result.bytes.end(), bytes.begin(), bytes.end());
            return true;
        },
        &failure);
    if (!result.made)
        say(name, failure);
}

} // namespace

extern "C" {

// Room for the next call's input (a path, or a JSON text), `size` bytes.
EMSCRIPTEN_KEEPALIVE std::uint8_t* symed_toolkit_input(std::size_t size) {
    input.assign(size, 0);
    return input.data();
}

// Room for the name of the JSON file to import, `size` bytes of UTF-8.
EMSCRIPTEN_KEEPALIVE char* symed_toolkit_input_name(std::size_t size) {
    inputName.assign(size, '\0');
    return inputName.data();
}

// Exports the library named by the input (UTF-8; empty for the editor's) as `output` at
// grid step `scale` (for the sheets). Returns whether bytes were made.
EMSCRIPTEN_KEEPALIVE int symed_toolkit_export(int output, int scale) {
    result = {};
    const std::string path(input.begin(), input.end());
    symlib::LoadedLibrary library;
    std::vector<CElement*> elements;
    if (!libraryFor(path, library, elements))
        return 0;
    switch (Output(output)) {
    case Output::Kicad:
        keep(symlib::kicadLibrary(elements));
        break;
    case Output::Json:
        keep(symlib::libraryJson(elements));
        break;
    case Output::SheetSvg:
    case Output::SheetPng:
        makeSheet(path.empty() ? "the editor's library" : path, elements, scale,
                  Output(output) == Output::SheetPng);
        break;
    }
    return result.made ? 1 : 0;
}

// The library file the JSON text of the input describes, as symlib's import writes it; the
// faults, each led by its place ("$.elements[3].stringID: ..."), when it describes none.
EMSCRIPTEN_KEEPALIVE int symed_toolkit_import() {
    result = {};
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const symlib::JsonLibrary json = symlib::readLibraryJson(text);
    for (const std::string& fault : json.faults)
        say(inputName, fault);
    if (json.faults.empty()) {
        result.bytes = symlib::encodeStoredLibrary(json.list.get());
        result.made = true;
    }
    input.clear();
    input.shrink_to_fit();
    return result.made ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* symed_toolkit_result() {
    return result.bytes.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t symed_toolkit_result_size() {
    return result.bytes.size();
}

EMSCRIPTEN_KEEPALIVE const char* symed_toolkit_message() {
    return result.message.c_str();
}

// Gives the memory of the last result back.
EMSCRIPTEN_KEEPALIVE void symed_toolkit_release() {
    result = {};
}

} // extern "C"

// clang-format off
EM_JS(void, symed_toolkit_install, (), {
    /* The page's side: bytes in, bytes and words out. HEAPU8 is read after each call, which
       may have grown the memory. */
    const put = (bytes, room) => HEAPU8.set(bytes, room(bytes.length));
    const take = made => {
        const out = {
            bytes: made ? HEAPU8.slice(_symed_toolkit_result(),
                                       _symed_toolkit_result() + _symed_toolkit_result_size())
                        : null,
            message: UTF8ToString(_symed_toolkit_message()).trimEnd(),
        };
        _symed_toolkit_release();
        return out;
    };
    Module.symedToolkit = {
        /* output: 0 KiCad, 1 JSON, 2 SVG sheet, 3 PNG sheet; path "" for the editor's own. */
        exportLibrary(path, output, scale) {
            put(new TextEncoder().encode(path), _symed_toolkit_input);
            return take(_symed_toolkit_export(output, scale));
        },
        /* The library file that the JSON text `bytes` of the file `name` describes. */
        importJson(name, bytes) {
            put(new TextEncoder().encode(name), _symed_toolkit_input_name);
            put(bytes, _symed_toolkit_input);
            return take(_symed_toolkit_import());
        },
    };
});
// clang-format on

namespace {
// Set up as the program starts, before the editor runs.
const bool installed = (symed_toolkit_install(), true);
} // namespace
