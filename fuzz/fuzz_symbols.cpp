// KiCad libraries and Lepton-EDA symbol files, read as import reads them (the first byte
// chooses: odd KiCad, even Lepton): any text is either refused with one short message on a
// line the text has, or gives elements that the exports write and import reads back as the
// same bytes, with nothing dropped.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "symlib/commands/kicad_import.h"
#include "symlib/commands/lepton_export.h"
#include "symlib/commands/lepton_import.h"
#include "symlib/outputs/kicad_export.h"

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// A message quotes at most 60 characters of the text, each at most a 6-byte escape.
constexpr std::size_t kLongestMessage = 1024;
// Elements made from one input, enough to meet every path of the conversion.
constexpr std::size_t kMostElements = 64;

struct Symbols {
    std::vector<symlib::ForeignSymbol> symbols;
    std::vector<std::size_t> drawnBy;
};

void checkFault(std::string_view text, const std::string& fault, std::size_t line) {
    check(fault.size() <= kLongestMessage);
    check(line >= 1 && line <= std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
}

// The elements of `s`, all of them warned of nothing when `clean`.
ElementList elementsOf(const Symbols& s, bool clean) {
    ElementList list;
    CElement* last = nullptr;
    std::size_t made = 0;
    for (std::size_t i = 0; i < s.symbols.size() && made < kMostElements; ++i) {
        const symlib::SymbolImport element =
            symlib::appendSymbolElement(s.symbols[i], s.symbols[s.drawnBy[i]], last);
        if (!list && last != nullptr)
            list.reset(last);
        check(!element.noMemory);
        check(element.warnings.size() <= symlib::kDroppedKinds);
        check(!clean || (element.refused.empty() && element.warnings.empty()));
        made += element.refused.empty();
    }
    return list;
}

std::vector<CElement*> vectorOf(const ElementList& list) {
    std::vector<CElement*> elements;
    for (CElement* e = list.get(); e != nullptr; e = e->next)
        elements.push_back(e);
    return elements;
}

Symbols kicadSymbols(std::string_view text, bool fromExport) {
    symlib::KicadLibrary library = symlib::readKicadLibrary(text);
    if (!library.fault.empty()) {
        check(!fromExport);
        checkFault(text, library.fault, library.faultLine);
        return {};
    }
    return {std::move(library.symbols), std::move(library.drawnBy)};
}

Symbols leptonSymbol(std::string_view text, bool fromExport) {
    symlib::LeptonFile file = symlib::readLeptonSymbol(text, "fuzz.sym");
    if (!file.fault.empty()) {
        check(!fromExport);
        checkFault(text, file.fault, file.faultLine);
        return {};
    }
    Symbols s;
    s.symbols.push_back(std::move(file.symbol));
    s.drawnBy.push_back(0);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool kicad = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const ElementList list =
        elementsOf(kicad ? kicadSymbols(text, false) : leptonSymbol(text, false), false);
    if (!list)
        return 0;
    const std::vector<CElement*> elements = vectorOf(list);
    const int count = int(elements.size()) - 1;
    const std::vector<std::uint8_t> file = encodeLibrary(count, list.get());

    // Through KiCad in both layouts, the native one with longer pins; a type name holding
    // "$^{}{", which is how the export writes a "${", comes back as "${".
    bool variableWriting = false;
    for (const CElement* e : elements)
        variableWriting = variableWriting ||
                          std::string_view(e->stringID).find("$^{}{") != std::string_view::npos;
    symlib::ExportFields native;
    native.native = true;
    native.pinLength = 2;
    for (const symlib::ExportFields& fields : {symlib::ExportFields{}, native}) {
        if (variableWriting)
            break;
        const ElementList viaKicad =
            elementsOf(kicadSymbols(symlib::kicadLibrary(elements, fields), true), true);
        check(encodeLibrary(count, viaKicad.get()) == file);
    }

    // Through Lepton, unless a text's first '=' has one blank after it, which the export
    // writes for a text that would read as an attribute without it (see leptonText).
    for (const CElement* e : elements)
        for (std::string_view text : {std::string_view(e->stringID), std::string_view(e->eInfo[0]),
                                      std::string_view(e->eInfo[1]), std::string_view(e->eInfo[2]),
                                      std::string_view(e->eInfo[3]), std::string_view(e->extInfo)})
            if (const std::size_t at = text.find('=');
                at != std::string_view::npos && at > 0 && text[at - 1] != ' ' &&
                at + 1 < text.size() && text[at + 1] == ' ' &&
                (at + 2 == text.size() || text[at + 2] != ' '))
                return 0;
    Symbols lepton;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string symbol =
            symlib::leptonSymbol(*elements[i], "element_" + std::to_string(i + 1), {});
        Symbols one = leptonSymbol(symbol, true);
        lepton.symbols.push_back(std::move(one.symbols[0]));
        lepton.drawnBy.push_back(i);
    }
    check(encodeLibrary(count, elementsOf(lepton, true).get()) == file);
    return 0;
}
