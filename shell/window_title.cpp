/*
 * Builds the window's title from the open library's path and its unsaved state, and passes it to
 * the platform layer.
 */
#include "shell/window_title.h"

#include "platform/devices/session.h"
#include "shell/history.h"
#include "shell/title.h"

namespace {

constexpr char kUnsavedMark[] = "*";
constexpr char kSeparator[] = " - ";
constexpr char kNoName[] = "Без имени";

// "/home/lib/logic.sym" gives "logic.sym"; a path without a slash comes back whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string libraryName(const std::string& file) {
    return file.empty() ? kNoName : baseName(file);
}

std::string libraryTitle(const std::string& file, bool unsaved) {
    if (file.empty() && !unsaved)
        return kTitleUtf8;
    std::string name = libraryName(file);
    // The mark goes on before the separator, so unsaved work without a file reads "Без имени* - "
    // and the program's title.
    if (unsaved)
        name += kUnsavedMark;
    return name + kSeparator + kTitleUtf8;
}

void showLibraryTitle() {
    platform::showTitle(libraryTitle(currentFile(), unsavedWork()));
}
