#pragma once
// What runs the program: the window (SdlHost), the web page (WebHost) or a script
// (HeadlessHost, for tests). A host has two faces. The devices' (DeviceHost, here) turns its
// events into keystrokes (keyboard.h) and mouse changes (mouse.h), shows the framebuffer, and
// hears what the program waits for; the device calls ask it for events through the poll rule
// below. The desktop session's (Session, session.h) is what the program tells the desktop and
// asks of it: the title, unsaved work, the files it names and keeps, the clipboard.

#include <string>

#include "platform/draw/framebuffer.h"

namespace platform {

class DeviceHost {
  public:
    virtual ~DeviceHost() = default;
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
    // Whether the program's wait for input is one for typed text (a text field's) rather
    // than for a command, told when that changes: a web page on a touch screen brings up the
    // device's keyboard while text is wanted.
    virtual void textWanted(bool wanted) { (void)wanted; }
    // What a prompt or a message box put on the screen since the program last waited, that
    // it had not drawn before the two waits before (UTF-8, a line each: the field's label and
    // what is typed, the message), told as the program waits for text or for the box's answer,
    // to a host that keeps the texts drawn (keepDrawnTexts): a web page reads them to a screen
    // reader.
    virtual void textsDrawn(const std::string& utf8) { (void)utf8; }
};

// The devices the device calls use (attachHost in session.h attaches a host's); none is
// attached for offscreen drawing. Attaching forgets an unanswered close and what the host was
// told; detaching (nullptr) also forgets a termination, which the run that ended answered.
void attachDevices(DeviceHost* devices);
DeviceHost* attachedDevices();

// Where input stands. Once it is anything but Running, input has ended for the dialogs: the
// blocking read yields kEndOfInput, the poll Esc, so that any dialog that is up ends as it
// ends without input.
enum class InputState {
    Running,
    // The user closed the window (requestClose); the program has not answered yet.
    CloseAsked,
    // The session is ending under the program (requestTermination): it must end at once,
    // keeping what is unsaved, without asking anything.
    Terminating,
    // The host will never give input again (DeviceHost::closed: a script ran dry).
    Ended,
};
// With no host attached input is Running unless a close or a termination was asked.
InputState inputState();
// No input can come now: no host attached, or input not Running.
bool inputEnded();

// The session is ending under the program (a signal such as SIGTERM). Safe to call from a
// signal handler.
void requestTermination();
// The user closed the window: hosts report it here, and the program answers it (it ends,
// or asks first about unsaved work).
void requestClose();
// The program answers the close it was told of (it is about to ask the user): input flows
// again, and a close from here on is a new request.
void answerClose();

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
// which is a wait for typed text (DeviceHost::textWanted).
void waitForInput(bool forText = false);
// The screen now asks for an answer (a message box): what was drawn for it is told to the
// host at the next wait, as at a wait for text (DeviceHost::textsDrawn).
void speakAtNextWait();

} // namespace platform
