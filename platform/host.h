#pragma once
// What runs the program: the window (SdlHost) or a script (HeadlessHost, for tests). A host
// turns its events into keystrokes (keyboard.h) and mouse changes (mouse.h) and shows the
// framebuffer; the device calls ask it for events through the poll rule below.

#include <string>

#include "platform/framebuffer.h"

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
    // The window was closed (or the script ran dry): the program must end.
    virtual bool closed() const = 0;
    // The program has just written the file at `path` (a library saved). The window has
    // nothing to add; a web page keeps its copy in the browser and offers it as a download.
    virtual void fileSaved(const std::string& path) { (void)path; }
};

// The host the device calls use; none is attached for offscreen drawing.
void attachHost(Host* host);
Host* attachedHost();
bool hostClosed();
// Tells the attached host that the program wrote the file at `path`.
void announceSavedFile(const std::string& path);

// The poll rule, shared by every device call that looks for input: take the pending events;
// if none came and the program drew nothing since the last look, present the frame and wait
// for the next event instead of spinning. `haveSomething` says the caller already has a
// result to return (a keystroke, a queued button change), which never waits; it is asked
// after the pending events are in.
void pollHost(bool (*haveSomething)());
// Presents the frame when it changed (before a blocking wait, at shutdown).
void presentIfDirty();
// Sleeps until the next event, with the frame shown as drawn and the system pointer as the
// cursor counter says; the idle half of the poll rule, and the wait of the blocking read.
void waitForInput();

} // namespace platform
