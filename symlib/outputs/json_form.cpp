/*
 * Writes the library as JSON by hand, appending to the buffer of a TextPieces that passes it on to
 * the sink. writeLibraryJson lays out the frame, writeElement one element and writePin one pin,
 * and a failed flush at any level ends the writing with "not written". libraryJson runs the same
 * writer into a string.
 */
#include "symlib/outputs/json_form.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/draw/cp866.h"
#include "platform/language/translations.h"
#include "symlib/outputs/text_display.h"
#include "symlib/outputs/text_pieces.h"

namespace symlib {

namespace {

using nlohmann::json;

// dump() adds the quotes and escapes what JSON requires, so callers add neither.
std::string quoted(std::string_view cp866Bytes) {
    return json(cp866::toUtf8(cp866Bytes)).dump();
}

void appendNumber(std::string& out, std::int16_t value) {
    // The longest value, -32768, takes six characters. to_chars writes no terminator, so the
    // append is bounded by its end pointer.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// A pin is the bulk of a large library: written without temporary strings.
void writePin(std::string& out, const CKontact& k, bool first) {
    out += first ? "\n        {\"IsInput\": " : ",\n        {\"IsInput\": ";
    appendNumber(out, storedIsInput(k));
    out += ", \"kHight\": ";
    appendNumber(out, k.kHight);
    out += '}';
}

// Pins of one element between two hand-overs: an element of 32 767 pins is 1.5 MB.
constexpr int kPinsPerPiece = 1024;

bool writeElement(TextPieces& pieces, const CElement& e) {
    std::string& out = pieces.text();
    out += "    {\n      \"stringID\": " + quoted(fieldText(e.stringID)) + ",\n";
    out += "      \"eHight\": " + std::to_string(e.eHight) + ",\n";
    out += "      \"eInfo\": [";
    for (int i = 0; i < 4; ++i)
        out += (i ? ", " : "") + quoted(fieldText(e.eInfo[i]));
    // kNum is written as stored, while the pins below are counted as they are walked; a kNum of -1
    // stays -1.
    out += "],\n      \"kNum\": " + std::to_string(e.kNum) + ",\n      \"pins\": [";
    int pins = 0;
    for (const CKontact& k : numberedPins(e)) {
        writePin(out, k, pins == 0);
        // Tested after pins 1024, 2048 and so on, so that one huge element does not pile up in the
        // buffer.
        if (++pins % kPinsPerPiece == 0 && !pieces.flushFull())
            return false;
    }
    // Without pins the bracket closes on the same line, giving "pins": [].
    out += pins ? "\n      ],\n" : "],\n";
    out += "      \"extInfo\": " + quoted(fieldText(e.extInfo)) + "\n    }";
    return pieces.flushFull();
}

} // namespace

std::string writeLibraryJson(const std::vector<CElement*>& elements, const ByteSink& sink,
                             Progress* progress) {
    TextPieces pieces(sink);
    std::string& out = pieces.text();
    out += "{\n  \"format\": \"" + std::string(kFormatName) +
           "\",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"elements\": [";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The separator goes before each element, so none trails the last one.
        out += i ? ",\n" : "\n";
        if (!writeElement(pieces, *elements[i]))
            return _("not written");
        if (progress)
            advanceProgress(*progress, i + 1);
    }
    out += elements.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return pieces.finish() ? std::string() : _("not written");
}

std::string libraryJson(const std::vector<CElement*>& elements) {
    std::string text;
    writeLibraryJson(elements, appendingTo(text));
    return text;
}

} // namespace symlib
