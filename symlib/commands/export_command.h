#pragma once
// symlib export: the loaded library written in each of the export's forms.

#include <iosfwd>

#include "symlib/commands/commands.h"
#include "symlib/outputs/library_io.h"

namespace symlib {

int exportJson(const ExportOptions& options, const LoadedLibrary& library, std::ostream& out,
               std::ostream& err);
// One library, or with options.split the numbered libraries "<name>_<k><extension>" beside
// the output, made durable together.
int exportKicad(const ExportOptions& options, const LoadedLibrary& library, std::ostream& out,
                std::ostream& err);
// One symbol file per element in the directory options.output (made when missing), named
// as render names its pictures, made durable together.
int exportLepton(const ExportOptions& options, const LoadedLibrary& library, std::ostream& err);

// The name of part `index` (from 0) of `count` for the output `path`: "lib.kicad_sym"
// gives "lib_1.kicad_sym" .. "lib_12.kicad_sym", the number padded with zeros to the width
// of `count` so that the parts sort in order.
std::string numberedPath(const std::string& path, std::size_t index, std::size_t count);

} // namespace symlib
