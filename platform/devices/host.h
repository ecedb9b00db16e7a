#pragma once
// What runs the program: the window (SdlHost) or a script (HeadlessHost, for tests). A host
// turns its events into keystrokes (keyboard.h) and mouse changes (mouse.h) and shows the
// framebuffer; the device calls ask it for events through the poll rule below.

#include <optional>
#include <string>

#include "platform/draw/framebuffer.h"

namespace platform {

class Host {
  public:
    virtual ~Host() = default;
    // Moves every pending event into the keyboard and mouse; true when there was any.
    virtual bool pump() = 0;
    // Sleeps until the next event (or a short timeout) and moves it in.
    virtual void waitEvent() = 0;
    // Shows the framebuffer, index 0 as `bkcolor`.
    virtual void present(const Framebuffer& fb, int bkcolor) = 0;
    // Shows the system pointer over the window or hides it (the driver's cursor counter is 0).
    virtual void showCursor(bool shown) = 0;
    // No input will ever come again (a script ran dry): the program must end. A window
    // close is not this but a request the program answers (requestClose below).
    virtual bool closed() const = 0;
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
    // Whether the program's wait for input is one for typed text (a text field's) rather
    // than for a command, told when that changes: a web page on a touch screen brings up the
    // device's keyboard while text is wanted.
    virtual void textWanted(bool wanted) { (void)wanted; }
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
    // What a prompt or a message box put on the screen since the program last waited, that
    // it had not drawn before the two waits before (UTF-8, a line each: the field's label and
    // what is typed, the message), told as the program waits for text or for the box's answer,
    // to a host that keeps the texts drawn (keepDrawnTexts): a web page reads them to a screen
    // reader.
    virtual void textsDrawn(const std::string& utf8) { (void)utf8; }
};

// The host the device calls use; none is attached for offscreen drawing. Attaching one
// forgets an unanswered close.
void attachHost(Host* host);
Host* attachedHost();
bool hostClosed();
// Tells the attached host that the user named the file at `path` (Host::fileNamed); true
// without a host.
bool announceFileName(const std::string& path);
// Tells the attached host that the program wrote the file at `path`; false when the host
// could not keep it (Host::fileSaved).
bool announceSavedFile(const std::string& path);
// Tells the attached host whether there is unsaved work, when that has changed since the
// last call for this host.
void announceUnsavedWork(bool unsaved);
// Gives the attached host the window's title.
void showTitle(const std::string& titleUtf8);
// The attached host's clipboard (Host::setClipboardText, Host::clipboardText); without a
// host there is none: false, and "".
bool putOnClipboard(const std::string& textUtf8);
std::string clipboardText();

// A file dropped on the window (UTF-8 path), for the program to load once it is back on its
// main screen: the latest drop waits, and taking it forgets it.
void dropFile(const std::string& path);
bool haveDroppedFile();
std::optional<std::string> takeDroppedFile();

// The session is ending under the program (a signal such as SIGTERM): it must end at once,
// keeping what is unsaved, without asking anything. Safe to call from a signal handler.
// From then on input has ended, so that any dialog that is up ends as without input.
void requestTermination();
bool terminationRequested();

// The user closed the window: hosts report it here, and the program answers it (it ends,
// or asks first about unsaved work). Until it does, input has ended, so that a dialog that
// is up ends as it ends without input: the blocking read yields kEndOfInput, the poll Esc.
void requestClose();
// A close waits for the program's answer.
bool closeRequested();
// The program answers the close it was told of (it is about to ask the user): input flows
// again, and a close from here on is a new request.
void answerClose();
// No input can come now: no host, a host that is closed, or a close not yet answered.
bool inputEnded();

// The poll rule, shared by every device call that looks for input: take the pending events;
// if none came and the program drew nothing since the last look, present the frame and wait
// for the next event instead of spinning. `haveSomething` says the caller already has a
// result to return (a keystroke, a queued button change), which never waits; it is asked
// after the pending events are in.
void pollHost(bool (*haveSomething)());
// Presents the frame when it changed (before a blocking wait, at shutdown).
void presentIfDirty();
// Sleeps until the next event, with the frame shown as drawn and the system pointer as the
// cursor counter says; the idle half of the poll rule, and the wait of the blocking read,
// which is a wait for typed text (Host::textWanted).
void waitForInput(bool forText = false);
// The screen now asks for an answer (a message box): what was drawn for it is told to the
// host at the next wait, as at a wait for text (Host::textsDrawn).
void speakAtNextWait();

} // namespace platform
