#include "CLIB/dialogs/file_dialog.h"

#include "IO/keyboard_mouse.h"
#include "IO/text_field.h"
#include "platform/draw/colours.h"
#include "platform/draw/graphics.h"
#include "screen/shadowed_box.h"

namespace {

// A box of 292 x 60 pixels around the centre of the screen, its shadow 5 pixels right and
// down: (173, 209)-(465, 269) at 640 x 480.
constexpr int kHalfWidth = 146, kHalfHeight = 30;

constexpr int kFaceColour = colours::kRed;
constexpr int kLabelColour = colours::kYellow;
constexpr int kNameColour = colours::kLightGreen;
constexpr int kLeftColour = colours::kWhite; // the drawing colour the dialog leaves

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
    drawShadowedBox(left, top, right, bottom, kFaceColour);

    const int row = top + (bottom - top) / 2;
    setcolor(kLabelColour);
    outtextxy(left + kLabelIndent, row, "File name: ");
    // s starts empty and the field leaves it terminated, however it ends.
    setcolor(kNameColour);
    sLen = std::int16_t(getgname(left + kFieldIndent, row, s, kNameSize));
}

CLSDialog::~CLSDialog() {
    eraseShadowedBox(left, top, right, bottom);
    setcolor(kLeftColour);
    showMouse();
}
