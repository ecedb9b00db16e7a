/*
 * Walks the elements of a loaded library and turns what it finds into sentences for a CheckReport,
 * changing nothing in the library. Warnings come out in element order, and within an element the
 * height is looked at first, then the pins, then the texts. Notes about the file as a whole follow
 * from what the loader recorded.
 */
#include "symlib/check_command.h"

#include <cstdio>
#include <map>

#include "symlib/text_display.h"

namespace symlib {

namespace {

std::string hexByte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Returns at the first unprintable byte, so a text gives at most one warning however many such
// bytes it holds.
void checkText(std::string_view text, const char* name, const std::string& label,
               std::vector<std::string>& warnings) {
    for (char c : text)
        if (!printableByte(std::uint8_t(c))) {
            warnings.push_back(label + ": the " + name + " holds the byte " +
                               hexByte(std::uint8_t(c)) + ", which is not printable");
            return;
        }
}

// The warning about a shared position adds an "s" to this word, so it has to stay a plain singular
// noun.
const char* side(bool input) {
    return input ? "input" : "output";
}

} // namespace

CheckReport checkLibrary(const LoadedLibrary& library) {
    CheckReport report;
    for (std::size_t i = 0; i < library.elements.size(); ++i) {
        const CElement& e = *library.elements[i];
        const std::string label = elementLabel(i, fieldText(e.stringID));
        auto& w = report.warnings;
        if (e.eHight <= 0)
            w.push_back(label + ": height " + std::to_string(e.eHight) +
                        " is 0 or less, so the body has no height to draw");

        // Pins are numbered from 1 in list order, as the editor asks for them.
        std::map<std::pair<bool, int>, int> firstAt;
        int number = 0;
        // Stops at the end of the list or after kNum pins, whichever comes first: with kNum 2 and
        // three nodes, the third is not looked at.
        for (const CKontact* k = e.firstKont; k != nullptr && number < e.kNum; k = k->next) {
            ++number;
            const bool input = isInputPin(*k);
            const std::string pin = "pin " + std::to_string(number) + " (" + side(input) + ")";
            if (storedIsInput(*k) != 0 && storedIsInput(*k) != 1)
                w.push_back(label + ": pin " + std::to_string(number) + " has IsInput " +
                            std::to_string(storedIsInput(*k)) +
                            ", neither 1 (input) nor 0 (output); it is drawn as an output");
            // Both ends belong to the body: with height 4, positions 0 and 4 pass, while -1 and 5
            // are warned about. A negative height puts every pin outside.
            if (k->kHight < 0 || k->kHight > e.eHight)
                w.push_back(label + ": " + pin + " at position " + std::to_string(k->kHight) +
                            " lies outside the body, 0.." + std::to_string(e.eHight));
            // The side is part of the key, so an input and an output may share a position.
            // try_emplace keeps the first pin's number: pins 1, 3 and 4 at one place give "1 and
            // 3", then "1 and 4".
            const auto [at, fresh] = firstAt.try_emplace({input, k->kHight}, number);
            if (!fresh)
                w.push_back(label + ": pins " + std::to_string(at->second) + " and " +
                            std::to_string(number) + " are both " + side(input) + "s at position " +
                            std::to_string(k->kHight));
        }

        checkText(fieldText(e.stringID), "type name", label, w);
        for (int line = 0; line < 4; ++line) {
            const std::string name = "info line " + std::to_string(line + 1);
            checkText(fieldText(e.eInfo[line]), name.c_str(), label, w);
        }
        checkText(fieldText(e.extInfo), "additional field", label, w);
    }

    for (const std::string& text : library.paddedTexts)
        report.notes.push_back(text + " has bytes other than 0 after its terminator; they "
                                      "are not kept when the library is written back");
    if (library.trailingBytes > 0)
        report.notes.push_back(std::to_string(library.trailingBytes) +
                               " bytes after the last element are not part of the library "
                               "and are ignored");
    return report;
}

} // namespace symlib
