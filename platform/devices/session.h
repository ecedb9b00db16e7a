#pragma once
// The desktop session's face of the host (host.h has the devices'): what the program tells
// the desktop about its work and asks of it. The program talks to the session through the
// calls below, which go to the host attached.

#include <optional>
#include <string>

#include "platform/devices/host.h"

namespace platform {

class Session {
  public:
    virtual ~Session() = default;
    // The user has named the file at `path` to load or save, and the program is about to
    // open it. The window has nothing to do; a web page brings its folder up to date from the
    // browser's storage first. False when the host keeps no file by that name (a web page's
    // folder has no subfolders and nothing outside it): the program treats the name as one
    // it cannot open or create.
    virtual bool fileNamed(const std::string& path) {
        (void)path;
        return true;
    }
    // The program has just written the file at `path` (a library saved). The window has
    // nothing to add; a web page keeps its copy in the browser and offers it as a download.
    // False when the file was kept nowhere after all (the page could neither store nor
    // offer it), which the program reports as a failed save.
    virtual bool fileSaved(const std::string& path) {
        (void)path;
        return true;
    }
    // Whether the program holds changes it has not saved, told when that changes: a web
    // page asks before it is closed or reloaded with unsaved work.
    virtual void unsavedWork(bool unsaved) { (void)unsaved; }
    // Names the window after the library in it (UTF-8); a host without a title bar has
    // nothing to do.
    virtual void setTitle(const std::string& titleUtf8) { (void)titleUtf8; }
    // The desktop's clipboard as UTF-8 text: puts `textUtf8` on it (false when the host has
    // none or could not), and gives what it holds ("" when it holds no text). A web page
    // has the text of the browser's last paste event instead.
    virtual bool setClipboardText(const std::string& textUtf8) {
        (void)textUtf8;
        return false;
    }
    virtual std::string clipboardText() { return {}; }
};

// A host: its devices and its session.
class Host : public DeviceHost, public Session {};

// The host the program runs on (its devices too, attachDevices); nullptr for none.
void attachHost(Host* host);
Host* attachedHost();

// Tells the attached host that the user named the file at `path` (Session::fileNamed); true
// without a host.
bool announceFileName(const std::string& path);
// Tells the attached host that the program wrote the file at `path`; false when the host
// could not keep it (Session::fileSaved).
bool announceSavedFile(const std::string& path);
// Tells the attached host whether there is unsaved work, when that has changed since the
// last call for this host.
void announceUnsavedWork(bool unsaved);
// Gives the attached host the window's title.
void showTitle(const std::string& titleUtf8);
// The attached host's clipboard (Session::setClipboardText, Session::clipboardText); without
// a host there is none: false, and "".
bool putOnClipboard(const std::string& textUtf8);
std::string clipboardText();

// A file dropped on the window (UTF-8 path), for the program to load once it is back on its
// main screen: the latest drop waits, and taking it forgets it.
void dropFile(const std::string& path);
bool haveDroppedFile();
std::optional<std::string> takeDroppedFile();

} // namespace platform
