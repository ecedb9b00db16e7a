/*
 * Lists the elements of a symbol library as an aligned table or as JSON. runList loads the
 * library, builds the whole text in memory and only then hands it to the output. The table takes
 * two passes: elements become rows of text, then widths measured over those rows pad each line.
 * Both forms count pins through the same helper, so their numbers agree.
 */
#include "symlib/commands/list_command.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/draw/cp866.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

// The texts are already UTF-8, so their size() no longer gives the width; the widths come from the
// stored bytes, before conversion.
struct Row {
    std::string index, name, height, inputs, outputs, extra;
    std::size_t nameWidth, extraWidth; // in characters: one a byte of code page 866
};

constexpr const char* kHeadings[] = {"#", "type name", "height", "inputs", "outputs", "additional"};

struct PinCounts {
    int inputs = 0, outputs = 0;
};

PinCounts countPins(const CElement& e) {
    PinCounts c;
    // The conditional yields the counter itself, not a copy, so the increment lands in `c`. A pin
    // that is not an input counts as an output.
    for (const CKontact& k : numberedPins(e))
        (isInputPin(k) ? c.inputs : c.outputs)++;
    return c;
}

// Compared before subtracting: the sizes are unsigned, and a text longer than its column would
// wrap round to a huge count.
std::string padLeft(const std::string& s, std::size_t width, std::size_t length) {
    return std::string(width > length ? width - length : 0, ' ') + s;
}
// `length` comes apart from `s` because a Cyrillic letter takes two bytes in UTF-8: three of them
// padded to 5 need 2 spaces, while s.size() is 6 and would give none.
std::string padRight(const std::string& s, std::size_t width, std::size_t length) {
    return s + std::string(width > length ? width - length : 0, ' ');
}

} // namespace

std::string listText(const std::vector<CElement*>& elements) {
    std::vector<std::size_t> all(elements.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return listText(elements, all, true);
}

std::string listText(const std::vector<CElement*>& elements, std::span<const std::size_t> shown,
                     bool heading) {
    std::vector<Row> rows;
    if (heading)
        rows.push_back({kHeadings[0], kHeadings[1], kHeadings[2], kHeadings[3], kHeadings[4],
                        kHeadings[5], std::string(kHeadings[1]).size(),
                        std::string(kHeadings[5]).size()});
    // Each index must be below elements.size(); nothing here checks it.
    for (const std::size_t i : shown) {
        const CElement& e = *elements[i];
        const PinCounts pins = countPins(e);
        const std::string_view name = fieldText(e.stringID), extra = fieldText(e.extInfo);
        rows.push_back({std::to_string(i + 1), displayUtf8(name), std::to_string(e.eHight),
                        std::to_string(pins.inputs), std::to_string(pins.outputs),
                        displayUtf8(extra), name.size(), extra.size()});
    }
    // Measured over the pushed rows alone, heading included: if the largest index is 12 the column
    // is 2 wide, and 1 gets one space before it.
    std::size_t w[6] = {};
    for (const Row& r : rows) {
        w[0] = std::max(w[0], r.index.size());
        w[1] = std::max(w[1], r.nameWidth);
        w[2] = std::max(w[2], r.height.size());
        w[3] = std::max(w[3], r.inputs.size());
        w[4] = std::max(w[4], r.outputs.size());
    }
    std::string out;
    for (const Row& r : rows) {
        std::string line = padLeft(r.index, w[0], r.index.size()) + "  " +
                           padRight(r.name, w[1], r.nameWidth) + "  " +
                           padLeft(r.height, w[2], r.height.size()) + "  " +
                           padLeft(r.inputs, w[3], r.inputs.size()) + "  " +
                           padLeft(r.outputs, w[4], r.outputs.size()) + "  " + r.extra;
        // With an empty additional field the line would otherwise end in the separating spaces.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string listJson(const std::vector<CElement*>& elements) {
    // The ordered type keeps the keys as inserted; plain json would sort them by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const CElement& e = *elements[i];
        const PinCounts pins = countPins(e);
        list.push_back({{"index", i + 1},
                        {"stringID", cp866::toUtf8(fieldText(e.stringID))},
                        {"eHight", e.eHight},
                        {"inputs", pins.inputs},
                        {"outputs", pins.outputs},
                        {"extInfo", cp866::toUtf8(fieldText(e.extInfo))}});
    }
    const nlohmann::ordered_json root = {{"format", kListFormatName},
                                         {"version", kListFormatVersion},
                                         {"elements", std::move(list)}};
    return root.dump(2) + "\n";
}

int runList(const ListOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    // Leaves before the output is touched, so a library that does not open costs no existing file.
    if (!openLibrary(options.library, library, err))
        return kExitError;
    const std::string text = options.json ? listJson(library.elements) : listText(library.elements);
    // The conditional makes a temporary string, which the const reference keeps alive to the end
    // of the function.
    const std::string& output =
        options.output.empty() ? std::string(kStandardOutput) : options.output;
    return writeOutput(output, bytesOf(text), out, err) ? kExitOk : kExitError;
}

} // namespace symlib
