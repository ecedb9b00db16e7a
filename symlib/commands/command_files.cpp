// What the commands do with their files: the library read, the one output written.

#include <ostream>

#include "platform/language/translations.h"
#include "symlib/commands/commands.h"
#include "symlib/commands/output_files.h"
#include "symlib/outputs/library_io.h"

namespace symlib {

bool openLibrary(const std::string& path, LoadedLibrary& library, std::ostream& err) {
    const LoadResult result = loadLibrary(path, library);
    if (result.ok())
        return true;
    report(err, path, loadFailureText(result));
    return false;
}

// The command's one output: standard output for "-", else the file, written as the editor
// saves.
bool writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& out,
                 std::ostream& err) {
    if (path == kStandardOutput)
        return writeToStandardOutput(
            out, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, err);
    if (const OutputResult result = symlib::writeOutput(path, bytes); !result.ok()) {
        report(err, result.file, result.reason);
        return false;
    }
    return true;
}

bool writeToStandardOutput(std::ostream& out, std::string_view bytes, std::ostream& err) {
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.flush();
    if (out)
        return true;
    err << "symlib: " << _("standard output: cannot write") << "\n";
    return false;
}

} // namespace symlib
