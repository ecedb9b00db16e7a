#include "screen/message_box.h"

#include <cstring>

#include "IO/keyboard_mouse.h"
#include "platform/graphics.h"

namespace {

constexpr int kShadow = 56;     // dark grey
constexpr int kBox = 4;         // red
constexpr int kText = 58;       // light green
constexpr int kErase = 9;       // light blue
constexpr int kLeftover = 63;   // white, fill and drawing colour on return
constexpr int kShadowDepth = 5; // the shadow lies 5 pixels right of and below the box
constexpr int kHalfHeight = 25;
constexpr int kTextInset = 7;
constexpr int kEnter = 13, kEsc = 27;

} // namespace

void CMsgBox(int /*just*/, const char* m) {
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
    setfillstyle(SOLID_FILL, kShadow);
    bar(left + kShadowDepth, top + kShadowDepth, right + kShadowDepth, bottom + kShadowDepth);
    setfillstyle(SOLID_FILL, kBox);
    bar(left, top, right, bottom);
    setcolor(kText);
    outtextxy(left + kTextInset, top + (bottom - top) / 2, m);

    // Only the low byte counts: any keystroke giving 13 or 27 ends the box (Ctrl+M too).
    for (;;) {
        const int key = getKey() & 0xFF;
        if (key == kEnter || key == kEsc)
            break;
    }

    setfillstyle(SOLID_FILL, kErase);
    setcolor(kErase);
    bar(left, top, right + kShadowDepth, bottom + kShadowDepth);
    setfillstyle(SOLID_FILL, kLeftover);
    setcolor(kLeftover);
    showMouse();
}
