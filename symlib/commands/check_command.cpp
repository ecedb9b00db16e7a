#include "symlib/commands/check_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

using language::fill;
using library_format::TextField;
using library_format::textFieldName;

enum class Kind {
    Height,
    TallerThanASheet,
    IsInput,
    Outside,
    SharedPosition,
    Unprintable,
    PaddedText,
    Count
};

// The line that stands for the lines of a kind not printed: "and 32760 more pins ...".
constexpr const char* kMore[] = {
    "",
    "",
    N_("pins with an IsInput neither 1 nor 0"),
    N_("pins outside the body"),
    N_("pins at a position another pin of their side holds"),
    N_("texts holding bytes that are not printable"),
    N_("texts with bytes other than 0 after their terminator"),
};
static_assert(std::size(kMore) == std::size_t(Kind::Count));

// The lines of one element: which to print, and how many of each kind were not. Each line
// starts with `lead` ("<file>: element 2 (DD1): "), the lines that count the rest with
// `moreLead`.
class ElementLines {
  public:
    ElementLines(std::ostream& out, std::string lead, std::string moreLead)
        : out_(out), lead_(std::move(lead)), moreLead_(std::move(moreLead)) {}
    ~ElementLines() {
        for (std::size_t k = 0; k < counts_.size(); ++k)
            if (counts_[k] > kLinesPerKind)
                out_ << moreLead_
                     << fill(_("and {} more {}"),
                             {std::to_string(counts_[k] - kLinesPerKind), _(kMore[k])})
                     << "\n";
    }

    // Counts one of `kind`; the stream to write it to while the kind has lines left, else null.
    std::ostream* add(Kind kind) {
        ++found_;
        if (++counts_[std::size_t(kind)] > kLinesPerKind)
            return nullptr;
        out_ << lead_;
        return &out_;
    }
    std::size_t found() const { return found_; }

  private:
    std::ostream& out_;
    std::string lead_, moreLead_;
    std::array<std::size_t, std::size_t(Kind::Count)> counts_{};
    std::size_t found_ = 0;
};

std::string hexByte(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

void checkText(std::string_view text, TextField field, ElementLines& lines) {
    for (char c : text)
        if (!printableByte(std::uint8_t(c))) {
            if (std::ostream* o = lines.add(Kind::Unprintable))
                *o << fill(_("the {} holds the byte {}, which is not printable"),
                           {_(textFieldName(field)), hexByte(std::uint8_t(c))})
                   << "\n";
            return;
        }
}

const char* side(bool input) {
    return input ? _("input") : _("output");
}

// The first pin at each position of each side, by number from 1 (0 for none); entries are
// cleared after each element, so the table costs nothing per element beyond its pins.
class Positions {
  public:
    int& at(bool input, std::int16_t position) {
        return first_[(input ? 0x10000u : 0u) + std::uint16_t(position)];
    }

  private:
    std::vector<int> first_ = std::vector<int>(2 * 0x10000, 0);
};

void checkPins(const CElement& e, Positions& positions, ElementLines& lines) {
    // Pins are numbered from 1 in list order, as the editor asks for them.
    int number = 0;
    for (const CKontact& k : numberedPins(e)) {
        ++number;
        const bool input = isInputPin(k);
        if (storedIsInput(k) != 0 && storedIsInput(k) != 1)
            if (std::ostream* o = lines.add(Kind::IsInput))
                *o << fill(_("pin {} has IsInput {}, neither 1 (input) nor 0 (output); it is "
                             "drawn as an output"),
                           {std::to_string(number), std::to_string(storedIsInput(k))})
                   << "\n";
        if (k.kHight < 0 || k.kHight > e.eHight)
            if (std::ostream* o = lines.add(Kind::Outside))
                *o << fill(_("pin {} ({}) at position {} lies outside the body, 0..{}"),
                           {std::to_string(number), side(input), std::to_string(k.kHight),
                            std::to_string(e.eHight)})
                   << "\n";
        int& first = positions.at(input, k.kHight);
        if (first == 0)
            first = number;
        else if (std::ostream* o = lines.add(Kind::SharedPosition))
            *o << fill(input ? _("pins {} and {} are both inputs at position {}; schematic "
                                 "tools take them for one connection")
                             : _("pins {} and {} are both outputs at position {}; schematic "
                                 "tools take them for one connection"),
                       {std::to_string(first), std::to_string(number), std::to_string(k.kHight)})
               << "\n";
    }
    for (const CKontact& k : numberedPins(e))
        positions.at(isInputPin(k), k.kHight) = 0;
}

// The symbol in the KiCad and Lepton-EDA exports: 2.54 mm a unit, from the highest of the
// body's top and its pins to the lowest. The largest sheet KiCad offers is A0, 1189 mm on
// its long side; a taller symbol cannot be placed on any.
constexpr long kMicrometresPerUnit = 2540;
constexpr long kLargestSheetMicrometres = 1189000;

void checkSize(const CElement& e, ElementLines& lines) {
    long top = 0, bottom = e.eHight;
    for (const CKontact& k : numberedPins(e)) {
        top = std::min<long>(top, k.kHight);
        bottom = std::max<long>(bottom, k.kHight);
    }
    const long tall = (bottom - top) * kMicrometresPerUnit;
    if (tall > kLargestSheetMicrometres)
        if (std::ostream* o = lines.add(Kind::TallerThanASheet))
            *o << fill(_("the symbol is {} units tall, {} mm in KiCad, taller than its largest "
                         "sheet (A0, {} mm)"),
                       {std::to_string(bottom - top), std::to_string(tall / 1000),
                        std::to_string(kLargestSheetMicrometres / 1000)})
               << "\n";
}

std::size_t checkElement(const CElement& e, std::size_t index, Positions& positions,
                         std::string_view file, std::ostream& out) {
    const std::string lead =
        std::string(file) + ": " + elementLabel(index, fieldText(e.stringID)) + ": ";
    ElementLines lines(out, lead, lead);
    if (e.eHight <= 0)
        if (std::ostream* o = lines.add(Kind::Height))
            *o << fill(_("height {} is 0 or less, so the body has no height to draw"),
                       {std::to_string(e.eHight)})
               << "\n";
    checkSize(e, lines);
    checkPins(e, positions, lines);
    checkText(fieldText(e.stringID), TextField::TypeName, lines);
    for (std::size_t line = 0; line < 4; ++line)
        checkText(fieldText(e.eInfo[line]), TextField(std::size_t(TextField::InfoLine1) + line),
                  lines);
    checkText(fieldText(e.extInfo), TextField::Additional, lines);
    return lines.found();
}

void printNotes(const LoadedLibrary& library, std::string_view file, std::ostream& out) {
    const auto& padded = library.leftovers.paddedTexts;
    for (std::size_t i = 0; i < padded.size();) {
        const std::size_t element = padded[i].element;
        // The element is named inside the sentence: "the type name of element 1 has ...".
        const std::string lead = std::string(file) + ": " + _("note: ");
        ElementLines lines(out, lead, lead + _("element ") + std::to_string(element + 1) + ": ");
        for (; i < padded.size() && padded[i].element == element; ++i)
            if (std::ostream* o = lines.add(Kind::PaddedText))
                *o << fill(_("the {} of element {} has bytes other than 0 after its terminator; "
                             "they are not kept when the library is written back"),
                           {_(textFieldName(padded[i].field)), std::to_string(element + 1)})
                   << "\n";
    }
    if (library.leftovers.trailingBytes > 0)
        out << file << ": " << _("note: ")
            << fill(_("{} bytes after the last element are not part of the library and are "
                      "ignored"),
                    {std::to_string(library.leftovers.trailingBytes)})
            << "\n";
}

} // namespace

std::size_t checkLibrary(const LoadedLibrary& library, std::string_view file, std::ostream& out) {
    Positions positions;
    std::size_t warnings = 0;
    for (std::size_t i = 0; i < library.elements.size(); ++i)
        warnings += checkElement(*library.elements[i], i, positions, file, out);
    printNotes(library, file, out);
    return warnings;
}

namespace {

// The report goes to standard output as it is made; whether all of it got there is known
// once it is flushed.
int checkReport(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    LoadedLibrary library;
    const LoadResult result = loadLibrary(options.library, library);
    const std::string& file = options.library;
    if (result.error == LoadError::Damaged) {
        out << file << ": " << _("damaged: ") << result.message << "\n";
        return kExitError;
    }
    if (!result.ok()) {
        report(err, file, result.message);
        return kExitError;
    }
    const std::size_t warnings = checkLibrary(library, file, out);
    const std::size_t count = library.elements.size();
    out << file << ": " << _("well-formed, ")
        << language::counted("{} element", "{} elements", count) << ", ";
    if (warnings == 0)
        out << _("no warnings") << "\n";
    else
        out << language::counted("{} warning", "{} warnings", warnings) << "\n";
    return warnings == 0 ? kExitOk : kExitWarnings;
}

} // namespace

int runCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    const int status = checkReport(options, out, err);
    return writeToStandardOutput(out, {}, err) ? status : kExitError;
}

} // namespace symlib
