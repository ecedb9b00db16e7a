#include "screen/message_box.h"

#include <cstring>

#include "IO/keyboard_mouse.h"
#include "platform/devices/host.h"
#include "platform/devices/scan_codes.h"
#include "platform/draw/colours.h"
#include "platform/draw/graphics.h"
#include "screen/shadowed_box.h"

namespace {

constexpr int kBox = colours::kRed;
constexpr int kText = colours::kLightGreen;
constexpr int kLeftover = colours::kWhite; // fill and drawing colour on return
constexpr int kHalfHeight = 25;
constexpr int kTextInset = 7;
constexpr int kEnter = platform::ascii::Enter, kEsc = platform::ascii::Esc;

// Shows m, waits for Enter or Esc and erases the box again; the key that ended it.
int showMessage(const char* m) {
    // Every caller centres the box (just = 1); no other placement exists.
    if (m == nullptr)
        m = "";
    hideMouse();

    // Half width (8n + 15) / 2 = 4n + 7: the text and an inset on either side.
    const int n = int(std::strlen(m));
    const int w = 4 * n + 7;
    const int left = getmaxx() / 2 - w, right = getmaxx() / 2 + w;
    const int top = getmaxy() / 2 - kHalfHeight, bottom = getmaxy() / 2 + kHalfHeight;

    settextjustify(LEFT_TEXT, CENTER_TEXT);
    drawShadowedBox(left, top, right, bottom, kBox);
    setcolor(kText);
    outtextxy(left + kTextInset, top + (bottom - top) / 2, m);

    platform::speakAtNextWait(); // for a screen reader
    // Only the low byte counts: any keystroke giving 13 or 27 ends the box (Ctrl+M too).
    int key = 0;
    while (key != kEnter && key != kEsc)
        key = getKey() & 0xFF;

    eraseShadowedBox(left, top, right, bottom);
    setfillstyle(SOLID_FILL, kLeftover);
    setcolor(kLeftover);
    showMouse();
    return key;
}

} // namespace

void CMsgBox(int /*just*/, const char* m) {
    showMessage(m);
}

bool CAskBox(int /*just*/, const char* m) {
    return showMessage(m) == kEnter;
}
