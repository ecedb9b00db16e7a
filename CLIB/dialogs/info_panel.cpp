#include "CLIB/dialogs/info_panel.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "IO/keyboard_mouse.h"
#include "platform/draw/colours.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "screen/shadowed_box.h"

namespace {

// The main box and the additional-information strip, each with a shadow 5 pixels right
// and down.
constexpr int kBoxLeft = 10, kBoxTop = 210, kBoxRight = 260, kBoxBottom = 315;
constexpr int kStripLeft = 10, kStripTop = 400, kStripRight = 400, kStripBottom = 450;

constexpr int kBoxColour = colours::kBlue;
constexpr int kTextColour = colours::kYellow;
constexpr int kLeftColour = colours::kWhite; // the drawing colour the panel leaves

constexpr int kTextIndent = 5; // the lines start at wl + 5
constexpr int kIdRow = 217;
constexpr int kHeightRow = 232;
constexpr int kInfoRow = 245, kInfoRowStep = 16;
constexpr int kPinCountRow = 308;
constexpr int kExtraRow = 425;

// A text field of the record as a C string even when its bytes hold no terminator (a
// damaged library file), so that formatting never reads past the field.
template <std::size_t N> std::array<char, N + 1> terminated(const char (&field)[N]) {
    std::array<char, N + 1> copy{};
    std::memcpy(copy.data(), field, N);
    return copy;
}

} // namespace

CEInfoDialog::CEInfoDialog() : wl(kBoxLeft), wt(kBoxTop), wr(kBoxRight), wb(kBoxBottom), s{} {}

void CEInfoDialog::show(CElement* e) {
    wl = kBoxLeft;
    wt = kBoxTop;
    wr = kBoxRight;
    wb = kBoxBottom;

    hideMouse();
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    drawShadowedBox(wl, wt, wr, wb, kBoxColour);
    drawShadowedBox(kStripLeft, kStripTop, kStripRight, kStripBottom, kBoxColour);

    setcolor(kTextColour);
    const int column = wl + kTextIndent;
    std::snprintf(s, sizeof s, "Element ID: %s", terminated(e->stringID).data());
    outtextxy(column, kIdRow, s);
    std::snprintf(s, sizeof s, "Element hight: %d", e->eHight);
    outtextxy(column, kHeightRow, s);
    for (int i = 0; i < 4; ++i) {
        std::snprintf(s, sizeof s, "Строка информации %d: %s"_cp866, i,
                      terminated(e->eInfo[i]).data());
        outtextxy(column, kInfoRow + kInfoRowStep * i, s);
    }
    std::snprintf(s, sizeof s, "Число контактов: %d"_cp866, e->kNum);
    outtextxy(column, kPinCountRow, s);
    std::snprintf(s, sizeof s, "Дополнительная информация: %s"_cp866,
                  terminated(e->extInfo).data());
    outtextxy(column, kExtraRow, s);

    setcolor(kLeftColour);
    showMouse();
}

void CEInfoDialog::hide() {
    hideMouse();
    eraseShadowedBox(wl, wt, wr, wb);
    eraseShadowedBox(kStripLeft, kStripTop, kStripRight, kStripBottom);
    setfillstyle(SOLID_FILL, kLeftColour);
    showMouse();
}
