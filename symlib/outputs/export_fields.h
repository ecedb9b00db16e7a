#pragma once
// What the schematic exports write into every symbol besides the element itself.

#include <string>
#include <string_view>

namespace symlib {

struct ExportFields {
    std::string reference = "U"; // the reference designator's prefix: "U", "DD", "DA"
    std::string footprint;       // every symbol's footprint; empty for none
    int pinLength = 1;           // grid units from a pin's free end to the body
    // Laid out as the tools' own symbols are: in KiCad the origin at the body's centre and
    // the info lines as the description; in Lepton pin numbers of the names' size clear of
    // the pin, the texts outside the body clear of it, and the type name as value= too.
    bool native = false;
};

inline constexpr int kMaxPinLength = 10;

// Why `prefix` cannot be a reference's prefix, "" when it can: it must be non-empty and
// hold no blanks, control codes or characters the tools give a meaning in a reference
// ("?" ends an unnumbered one, braces and the markup signs start escapes).
std::string referenceProblem(std::string_view prefix);
// Why `footprint` cannot be written, "" when it can: control codes (a line break ends a
// text of one of the formats) and braces (KiCad reads escapes and text variables in them).
std::string footprintProblem(std::string_view footprint);

} // namespace symlib
