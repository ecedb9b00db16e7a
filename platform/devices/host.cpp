#include "platform/devices/host.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "platform/devices/mouse.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"

namespace platform {

namespace {
DeviceHost* gHost = nullptr;
bool gCloseRequested = false;
volatile std::sig_atomic_t gTerminationRequested = 0;
bool gTextWanted = false; // likewise, told only once it is wanted
// The lines drawn before the last two waits: a repaint draws the whole screen again, and
// only what was not on it then is news (a message box, a prompt, another element's texts).
std::array<std::vector<std::string>, 2> gDrawnBefore;
bool gSpeak = false; // the next wait is a message box's

// The texts drawn since the last wait that were not drawn before the two waits before it.
std::string newlyDrawn(const std::string& drawn) {
    std::vector<std::string> lines;
    std::string fresh;
    for (std::size_t at = 0; at < drawn.size();) {
        std::size_t end = drawn.find('\n', at);
        if (end == std::string::npos)
            end = drawn.size();
        std::string line = drawn.substr(at, end - at);
        at = end + 1;
        const auto seen = [&](const std::vector<std::string>& batch) {
            return std::find(batch.begin(), batch.end(), line) != batch.end();
        };
        if (!seen(gDrawnBefore[0]) && !seen(gDrawnBefore[1]) && !seen(lines))
            fresh += line + "\n";
        lines.push_back(std::move(line));
    }
    gDrawnBefore[1] = std::move(gDrawnBefore[0]);
    gDrawnBefore[0] = std::move(lines);
    return fresh;
}
} // namespace

void attachDevices(DeviceHost* devices) {
    gHost = devices;
    gCloseRequested = false;
    // A run that has ended has answered its termination; the next one starts without.
    if (devices == nullptr)
        gTerminationRequested = 0;
    gTextWanted = false;
}
DeviceHost* attachedDevices() {
    return gHost;
}

InputState inputState() {
    if (gTerminationRequested != 0)
        return InputState::Terminating;
    if (gHost != nullptr && gHost->closed())
        return InputState::Ended;
    return gCloseRequested ? InputState::CloseAsked : InputState::Running;
}
bool inputEnded() {
    return gHost == nullptr || inputState() != InputState::Running;
}

void requestTermination() {
    gTerminationRequested = 1;
}
void requestClose() {
    gCloseRequested = true;
}
void answerClose() {
    gCloseRequested = false;
}

void presentIfDirty() {
    if (gHost != nullptr && frameDirty()) {
        gHost->present(activeFramebuffer(), getbkcolor());
        markFramePresented();
    }
}

void pollHost(bool (*haveSomething)()) {
    if (inputEnded())
        return;
    bool fresh = gHost->pump();
    if (fresh || haveSomething())
        return;
    // Nothing new. If the last pass drew, the program is still at work (a press held over a
    // menu it has just redrawn must be looked at once more), so only show the frame.
    if (frameDirty()) {
        presentIfDirty();
        return;
    }
    // Idle: sleep until the user acts.
    waitForInput();
}

void waitForInput(bool forText) {
    if (inputEnded())
        return;
    presentIfDirty();
    gHost->showCursor(mouseCursorShown());
    if (forText != gTextWanted) {
        gTextWanted = forText;
        gHost->textWanted(forText);
    }
    if (const std::string drawn = newlyDrawn(takeDrawnTexts());
        (forText || gSpeak) && !drawn.empty())
        gHost->textsDrawn(cp866::toUtf8(drawn));
    gSpeak = false;
    gHost->waitEvent();
}

void speakAtNextWait() {
    gSpeak = true;
}

} // namespace platform
