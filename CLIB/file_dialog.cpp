#include "CLIB/file_dialog.h"

#include "IO/keyboard_mouse.h"
#include "IO/text_field.h"
#include "platform/graphics.h"

namespace {

// A box of 292 x 60 pixels around the centre of the screen, its shadow 5 pixels right and
// down: (173, 209)-(465, 269) at 640 x 480.
constexpr int kHalfWidth = 146, kHalfHeight = 30;
constexpr int kShadowOffset = 5;

constexpr int kShadowColor = 56; // dark grey
constexpr int kFaceColor = 4;    // red
constexpr int kLabelColor = 62;  // yellow
constexpr int kNameColor = 58;   // light green
constexpr int kEraseColor = 9;   // light blue, the background
constexpr int kLeftColor = 63;   // white, the drawing colour the dialog leaves

constexpr int kLabelIndent = 7;
constexpr int kFieldIndent = 88;
constexpr int kNameSize = 23; // up to 22 characters

} // namespace

// Centred is the only placement there is; every caller asks for it with just = 1.
CLSDialog::CLSDialog([[maybe_unused]] int just)
    : left(0), top(0), right(0), bottom(0), s{}, sLen(0) {
    hideMouse();
    left = std::int16_t(getmaxx() / 2 - kHalfWidth);
    right = std::int16_t(getmaxx() / 2 + kHalfWidth);
    top = std::int16_t(getmaxy() / 2 - kHalfHeight);
    bottom = std::int16_t(getmaxy() / 2 + kHalfHeight);

    settextjustify(LEFT_TEXT, CENTER_TEXT);
    setfillstyle(SOLID_FILL, kShadowColor);
    bar(left + kShadowOffset, bottom, right + kShadowOffset, bottom + kShadowOffset);
    bar(right, top + kShadowOffset, right + kShadowOffset, bottom + kShadowOffset);
    setfillstyle(SOLID_FILL, kFaceColor);
    bar(left, top, right, bottom);

    const int row = top + (bottom - top) / 2;
    setcolor(kLabelColor);
    outtextxy(left + kLabelIndent, row, "File name: ");
    // s starts empty, so a field ended before any key (the window closed) gives no name.
    setcolor(kNameColor);
    sLen = std::int16_t(getgname(left + kFieldIndent, row, s, kNameSize));
}

CLSDialog::~CLSDialog() {
    setfillstyle(SOLID_FILL, kEraseColor);
    bar(left, top, right + kShadowOffset, bottom + kShadowOffset);
    setcolor(kLeftColor);
    showMouse();
}
