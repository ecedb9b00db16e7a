#include "CLIB/dialogs/file_dialog.h"

#include <algorithm>
#include <cstring>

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
// The field stands 8 pixels a character of its label in from the box's left edge (88 for
// "File name: "): its first character, drawn 8 pixels into the field, follows the label's
// closing blank.
constexpr int kFieldIndentPerChar = 8;
constexpr const char* kNameLabel = "File name: ";
constexpr int kNameSize = 23; // up to 22 characters

} // namespace

CLSDialog::CLSDialog(int just) : CLSDialog(just, kNameLabel, kNameSize) {}

// Centred is the only placement there is; every caller asks for it with just = 1.
CLSDialog::CLSDialog([[maybe_unused]] int just, const char* label, int size)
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
    outtextxy(left + kLabelIndent, row, label);
    // s starts empty and the field leaves it terminated, however it ends.
    setcolor(kNameColour);
    const int fieldX = left + kFieldIndentPerChar * int(std::strlen(label));
    sLen = std::int16_t(getgname(fieldX, row, s, std::min(size, kNameSize)));
}

CLSDialog::~CLSDialog() {
    eraseShadowedBox(left, top, right, bottom);
    setcolor(kLeftColour);
    showMouse();
}
