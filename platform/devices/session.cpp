/*
 * Passes the program's calls on title, files, unsaved work and clipboard to the attached host,
 * with a fixed answer when there is none, and holds the latest dropped path until it is taken.
 */
#include "platform/devices/session.h"

#include <string>
#include <utility>

namespace platform {

namespace {
Host* gHost = nullptr;
std::optional<std::string> gDroppedFile;
int gUnsaved = -1; // what the attached host was last told: unknown, 0 or 1
} // namespace

void attachHost(Host* host) {
    gHost = host;
    gDroppedFile.reset();
    gUnsaved = -1;
    attachDevices(host);
}
Host* attachedHost() {
    return gHost;
}

void dropFile(const std::string& path) {
    gDroppedFile = path;
}
bool haveDroppedFile() {
    return gDroppedFile.has_value();
}
std::optional<std::string> takeDroppedFile() {
    // A plain move would leave the optional engaged, and haveDroppedFile would still say true; the
    // exchange empties it.
    return std::exchange(gDroppedFile, std::nullopt);
}

void showTitle(const std::string& titleUtf8) {
    if (gHost != nullptr)
        gHost->setTitle(titleUtf8);
}

bool putOnClipboard(const std::string& textUtf8) {
    return gHost != nullptr && gHost->setClipboardText(textUtf8);
}

std::string clipboardText() {
    return gHost != nullptr ? gHost->clipboardText() : std::string();
}

bool announceFileName(const std::string& path) {
    return gHost == nullptr || gHost->fileNamed(path);
}

bool announceSavedFile(const std::string& path) {
    return gHost == nullptr || gHost->fileSaved(path);
}

void announceUnsavedWork(bool unsaved) {
    // The -1 set by attachHost equals neither 0 nor 1, so a new host hears even a first false;
    // true, true, false then reaches it as true, false.
    if (gHost == nullptr || gUnsaved == int(unsaved))
        return;
    gUnsaved = int(unsaved);
    gHost->unsavedWork(unsaved);
}

} // namespace platform
