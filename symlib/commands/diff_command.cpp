// symlib diff: what changed from one library to another, element by element.

#include <ostream>
#include <string>

#include "CLIB/format/library_codec.h"
#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/element_match.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/library_io.h"
#include "symlib/outputs/text_display.h"

namespace symlib {

namespace {

constexpr std::string_view kNoLibrary = "/dev/null";

using library_format::TextField;

std::string quoted(std::string_view cp866Bytes) {
    return "\"" + displayUtf8(cp866Bytes) + "\"";
}

// "input at 2", "output at 4", or "output (IsInput 7) at 4" for a value neither 0 nor 1.
std::string pinText(const CKontact& k) {
    std::string side = isInputPin(k) ? _("input") : _("output");
    // fieldChanges compares two pins by this text, so the odd stored value has to appear in it: a
    // stored 7 and a stored 1 must not read alike, even if both count as the same side.
    if (storedIsInput(k) != 0 && storedIsInput(k) != 1)
        side += " (IsInput " + std::to_string(storedIsInput(k)) + ")";
    return side + _(" at ") + std::to_string(k.kHight);
}

// Compares the stored bytes and converts them for display afterwards, so callers pass both values
// without testing them first.
void textChange(std::ostream& out, TextField field, std::string_view was, std::string_view is) {
    if (was != is)
        out << "  " << _(library_format::textFieldName(field)) << ": " << quoted(was) << " -> "
            << quoted(is) << "\n";
}

// The fields in which `b` differs from `a`, a line each, in the record's order.
void fieldChanges(std::ostream& out, const CElement& a, const CElement& b) {
    // Has to cover the same fields as sameElement; a difference found there but not printed here
    // would leave a "changed" line with nothing under it.
    textChange(out, TextField::TypeName, fieldText(a.stringID), fieldText(b.stringID));
    if (a.eHight != b.eHight)
        out << "  " << _("height: ") << a.eHight << " -> " << b.eHight << "\n";
    // Relies on the four info lines being consecutive enumerators from InfoLine1.
    for (std::size_t i = 0; i < 4; ++i)
        textChange(out, TextField(std::size_t(TextField::InfoLine1) + i), fieldText(a.eInfo[i]),
                   fieldText(b.eInfo[i]));
    // Pins are matched by position, not by height. With pins at 2, 4, 6 against 2, 6, pin 2 reads
    // "at 4 -> at 6" and pin 3 is reported as removed.
    const NumberedPins pa = numberedPins(a), pb = numberedPins(b);
    auto ia = pa.begin(), ib = pb.begin();
    std::size_t pin = 1;
    for (; ia != pa.end() || ib != pb.end(); ++pin) {
        const std::string number = "  " + language::fill(_("pin {}: "), {std::to_string(pin)});
        // The loop condition leaves at least one side with a pin, so once b has run out *ia is
        // still valid, and the other way round below.
        if (!(ib != pb.end())) {
            out << number << _("removed, ") << pinText(*ia) << "\n";
            ++ia;
        } else if (!(ia != pa.end())) {
            out << number << _("added, ") << pinText(*ib) << "\n";
            ++ib;
        } else {
            if (pinText(*ia) != pinText(*ib))
                out << number << pinText(*ia) << " -> " << pinText(*ib) << "\n";
            ++ia, ++ib;
        }
    }
    textChange(out, TextField::Additional, fieldText(a.extInfo), fieldText(b.extInfo));
}

// Borrows both vectors, so it is cheap to pass by value but must not outlive them.
struct Libraries {
    const std::vector<CElement*>& a;
    const std::vector<CElement*>& b;
};

// i and j are positions from 0 in the whole libraries. The new position is told only when it
// differs: i = 2, j = 4 adds ", now element 5".
void changed(std::ostream& out, Libraries lib, std::size_t i, std::size_t j) {
    out << _("changed: ") << elementLabel(i, fieldText(lib.a[i]->stringID));
    if (i != j)
        out << _(", now element ") << j + 1;
    out << "\n";
    fieldChanges(out, *lib.a[i], *lib.b[j]);
}

// The elements between two equal ones: those of the same name paired in order are changed,
// and so are those left between them, one for one, by position; the rest removed or added.
void reportGap(std::ostream& out, Libraries lib, std::size_t aLo, std::size_t aHi, std::size_t bLo,
               std::size_t bHi) {
    // The keys start at aLo and bLo, so the pairings found are relative to the gap, and the
    // offsets are added back wherever an element is looked up.
    std::vector<std::uint64_t> keyA, keyB;
    for (std::size_t i = aLo; i < aHi; ++i)
        keyA.push_back(nameHash(*lib.a[i]));
    for (std::size_t j = bLo; j < bHi; ++j)
        keyB.push_back(nameHash(*lib.b[j]));
    std::vector<Pairing> named = pairInOrder(keyA, keyB, [&](std::size_t i, std::size_t j) {
        return fieldText(lib.a[aLo + i]->stringID) == fieldText(lib.b[bLo + j]->stringID);
    });
    named.push_back({aHi - aLo, bHi - bLo}); // the end, paired with nothing
    std::size_t i = aLo, j = bLo;
    // For names A, B, C against X, B, C, D the pairs are (1,1), (2,2) and the end (3,4): A is
    // changed to X, B and C are changed, and D is added.
    for (const Pairing& p : named) {
        const std::size_t aEnd = aLo + p.a, bEnd = bLo + p.b;
        for (; i < aEnd && j < bEnd; ++i, ++j)
            changed(out, lib, i, j);
        for (; i < aEnd; ++i)
            out << _("removed: ") << elementLabel(i, fieldText(lib.a[i]->stringID)) << "\n";
        for (; j < bEnd; ++j)
            out << _("added: ") << elementLabel(j, fieldText(lib.b[j]->stringID)) << "\n";
        // Here i and j stand on the named pair itself. At the closing entry both have reached the
        // end of the gap, so nothing more is reported.
        if (i < aHi && j < bHi)
            changed(out, lib, i++, j++);
    }
}

} // namespace

bool reportDifferences(const std::vector<CElement*>& a, const std::vector<CElement*>& b,
                       std::ostream& out) {
    std::vector<std::uint64_t> keyA, keyB;
    keyA.reserve(a.size());
    keyB.reserve(b.size());
    for (const CElement* e : a)
        keyA.push_back(elementHash(*e));
    for (const CElement* e : b)
        keyB.push_back(elementHash(*e));
    std::vector<Pairing> same = pairInOrder(
        keyA, keyB, [&](std::size_t i, std::size_t j) { return sameElement(*a[i], *b[j]); });
    // Nothing has been written yet at this point, so equal libraries produce no output.
    if (same.size() == a.size() && same.size() == b.size())
        return false;
    // A closing pair just past both ends, so that the elements after the last equal pair are
    // reported by the same loop.
    same.push_back({a.size(), b.size()});
    std::size_t i = 0, j = 0;
    for (const Pairing& p : same) {
        // i and j are the first positions not yet dealt with. For A, B, C against A, C the pair
        // (2,1) arrives with i = j = 1, which leaves B alone in the gap, removed.
        if (i < p.a || j < p.b)
            reportGap(out, {a, b}, i, p.a, j, p.b);
        i = p.a + 1;
        j = p.b + 1;
    }
    return true;
}

int runDiff(const DiffOptions& options, std::ostream& out, std::ostream& err) {
    // /dev/null stands for no library, as git names the side of a file added or removed.
    auto open = [&](const std::string& path, LoadedLibrary& library) {
        // For kNoLibrary the library stays as constructed, without elements, so the other side's
        // elements are all reported as added or removed.
        return path == kNoLibrary || openLibrary(path, library, err);
    };
    LoadedLibrary a, b;
    if (!open(options.a, a) || !open(options.b, b))
        return kExitError;
    const bool differ = reportDifferences(a.elements, b.elements, out);
    // Writes no bytes but flushes and tests the stream. reportDifferences does not check its
    // writes; a failure among them stays set on the stream and is noticed here, and then outranks
    // the result of the comparison.
    if (!writeToStandardOutput(out, {}, err))
        return kExitError;
    return differ ? kExitDifferent : kExitOk;
}

} // namespace symlib
