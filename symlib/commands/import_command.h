#pragma once
// symlib import of symbols from KiCad libraries and Lepton-EDA symbol files.

#include <iosfwd>
#include <string>

#include "CLIB/records/element.h"
#include "platform/files/safe_file.h"
#include "symlib/commands/commands.h"

namespace symlib {

// The whole of an input file, however large; false, said on `err`, when it cannot be read.
bool readInputFile(const std::string& path, FileContents& file, std::ostream& err);

// Makes the elements of the symbols `options` names into `list`, saying on `err` what each
// drops. kExitOk when nothing was dropped, kExitWarnings when something was (or a symbol
// had nothing to make an element of and was left out), kExitError, said why, when the
// files cannot be read as a library: then `list` is empty.
int readSymbolImport(const ImportOptions& options, ElementList& list, std::ostream& err);

} // namespace symlib
