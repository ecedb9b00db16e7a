#include "symlib/json_form.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/cp866.h"
#include "symlib/text_display.h"

namespace symlib {

namespace {

using nlohmann::json;

// The JSON library adds the quotes and escapes, so a quote or backslash in a text cannot break the
// form.
std::string quoted(std::string_view cp866Bytes) {
    return json(cp866::toUtf8(cp866Bytes)).dump();
}

void appendNumber(std::string& out, std::int16_t value) {
    char digits[8];
    // The longest value, "-32768", takes 6 characters, so the conversion cannot fail and its error
    // code is not looked at.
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

void writeElement(std::string& out, const CElement& e) {
    out += "    {\n      \"stringID\": " + quoted(fieldText(e.stringID)) + ",\n";
    out += "      \"eHight\": " + std::to_string(e.eHight) + ",\n";
    out += "      \"eInfo\": [";
    for (int i = 0; i < 4; ++i)
        out += (i ? ", " : "") + quoted(fieldText(e.eInfo[i]));
    out += "],\n      \"kNum\": " + std::to_string(e.kNum) + ",\n      \"pins\": [";
    int pins = 0;
    for (const CKontact* k = e.firstKont; k != nullptr && pins < e.kNum; k = k->next, ++pins)
        writePin(out, *k, pins == 0);
    out += pins ? "\n      ],\n" : "],\n";
    out += "      \"extInfo\": " + quoted(fieldText(e.extInfo)) + "\n    }";
}

// Bytes the text of an element takes at most: its fields with their longest texts (a
// character of code page 866 is at most 3 bytes of UTF-8, a control code 6 as \uXXXX),
// and each pin its line.
std::size_t jsonBytesBound(const CElement& e) {
    constexpr std::size_t kElementBytes = 160 + 6 * (19 + 4 * 3 + 3);
    constexpr std::size_t kPinBytes = 48;
    return kElementBytes + (e.kNum > 0 ? std::size_t(e.kNum) : 0) * kPinBytes;
}

} // namespace

std::string libraryJson(const std::vector<CElement*>& elements, Progress* progress) {
    std::string out = "{\n  \"format\": \"" + std::string(kFormatName) +
                      "\",\n  \"version\": " + std::to_string(kFormatVersion) +
                      ",\n  \"elements\": [";
    std::size_t bound = out.size() + 8;
    for (const CElement* e : elements)
        bound += jsonBytesBound(*e);
    out.reserve(bound);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        out += i ? ",\n" : "\n";
        writeElement(out, *elements[i]);
        if (progress)
            advanceProgress(*progress, i + 1);
    }
    out += elements.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace symlib
