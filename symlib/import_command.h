#pragma once
// symlib import of symbols from KiCad libraries and Lepton-EDA symbol files.

#include <iosfwd>

#include "CLIB/records/element.h"
#include "symlib/commands.h"

namespace symlib {

// Makes the elements of the symbols `options` names into `list`, saying on `err` what each
// drops. kExitOk when nothing was dropped, kExitWarnings when something was (or a symbol
// had nothing to make an element of and was left out), kExitError, said why, when the
// files cannot be read as a library: then `list` is empty.
int readSymbolImport(const ImportOptions& options, ElementList& list, std::ostream& err);

} // namespace symlib
