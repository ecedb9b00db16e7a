#pragma once
// An element as a symbol file of Lepton-EDA (and gEDA), file format version 2: a file per
// symbol, in mils with Y pointing up.
//
// The symbol stands as the editor's view lays it out at its default step of 10 pixels a
// unit of 100 mils, as in the KiCad export: the body's left edge on x = 0, its top edge
// (eHight/2) units above y = 0, the additional field three units left of it. Each pin is
// one unit long at the element's own position, its free end the one that connects:
// inputs on the left, outputs on the right, numbered 1..n in list order (pinnumber and
// pinseq), labelled with that number (pinlabel) and typed in or out (pintype). The info
// lines and the additional field are texts inside their boxes; the type name is a text
// under the body and the symbol's device=; refdes is the reference prefix and "?".

#include <string>
#include <string_view>

#include "CLIB/records/element.h"
#include "symlib/outputs/export_fields.h"

namespace symlib {

// The symbol file of `e`; `fallbackName` stands for an empty type name (or one of blanks)
// in device=.
std::string leptonSymbol(const CElement& e, std::string_view fallbackName,
                         const ExportFields& fields);

// A UTF-8 text as the format's text lines hold it, shown as it stands: each backslash
// doubled, since "\_" marks an overbar. A text the tools would read as an attribute
// (name=value, or name= at its end) gets a blank after its first '=', the one change to
// what it shows. (Attributes' values, device= and footprint=, are written as they stand:
// netlists copy them.)
std::string leptonText(std::string_view utf8);

} // namespace symlib
