#include "platform/devices/mouse.h"

#include <algorithm>
#include <deque>

#include "platform/devices/host.h"
#include "platform/draw/framebuffer.h"

namespace platform {

namespace {

// The status word of driver function 0 with a driver installed.
constexpr std::uint16_t kDriverInstalled = 0xFFFF;

// Button changes the program has not read yet. A program that stops polling with the
// cursor shown would otherwise let the queue grow without end; past this the live state
// still follows the buttons.
constexpr std::size_t kMaxQueuedChanges = 64;

// The driver's cursor visibility counter: the cursor shows at 0, hide counts down without
// limit, show counts up to 0 and no further.
struct CursorCounter {
    static constexpr int kStart = -1; // hidden until the program shows it
    int value = kStart;
    void reset() { value = kStart; }
    void show() { value = std::min(value + 1, 0); }
    void hide() { --value; }
    bool shown() const { return value == 0; }
};

struct MouseState {
    int x = 0, y = 0, buttons = 0;
};

bool gPresent = true;
CursorCounter gCursor;
MouseState gLive;
std::deque<MouseState> gChanges;

bool changesQueued() {
    return !gChanges.empty();
}

// Where the host's pointer is outside the screen (the window's black bars), the nearest pixel
// at the edge.
int clampX(int x) {
    return std::clamp(x, 0, kScreenWidth - 1);
}
int clampY(int y) {
    return std::clamp(y, 0, kScreenHeight - 1);
}

} // namespace

std::uint16_t mouseReset() {
    // The reset reads the device afresh: a host has its say on whether a mouse is there.
    if (DeviceHost* host = attachedDevices(); host != nullptr && !host->closed())
        host->pump();
    gCursor.reset();
    gChanges.clear();
    return gPresent ? kDriverInstalled : 0;
}

void mouseShowCursor() {
    gCursor.show();
}
void mouseHideCursor() {
    gCursor.hide();
}

void mouseGetState(int& x, int& y, int& buttons) {
    pollHost(&changesQueued);
    MouseState state = gLive;
    if (!gChanges.empty()) {
        state = gChanges.front();
        gChanges.pop_front();
    }
    x = state.x;
    y = state.y;
    // A session that ends under the program takes no more events: a press held then would
    // never be seen released.
    buttons = inputState() == InputState::Terminating ? 0 : state.buttons;
}

int mouseCursorCounter() {
    return gCursor.value;
}
bool mouseCursorShown() {
    return gCursor.shown();
}

void setMousePresent(bool present) {
    gPresent = present;
}

void mouseMoved(int x, int y) {
    gLive.x = clampX(x);
    gLive.y = clampY(y);
}

void mouseButtonsChanged(int buttons, int x, int y) {
    mouseMoved(x, y);
    gLive.buttons = buttons & (kLeftButton | kRightButton | kMiddleButton);
    if (!gCursor.shown()) {
        // A dialog is up and reads only the keyboard: what was clicked meanwhile is not
        // replayed when the menus come back.
        gChanges.clear();
        return;
    }
    if (gChanges.size() < kMaxQueuedChanges)
        gChanges.push_back(gLive);
}

void resetMouseInput() {
    gChanges.clear();
    gLive.buttons = 0;
}

} // namespace platform
