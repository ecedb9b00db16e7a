#include "CLIB/dialogs/entry_dialog.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "IO/keyboard_mouse.h"
#include "IO/text_field.h"
#include "platform/devices/host.h"
#include "platform/devices/keyboard.h"
#include "platform/draw/colours.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "screen/shadowed_box.h"

namespace {

// The main rectangle (210, 100)-(470, 220) with its shadow 5 pixels right and down.
constexpr int kLeft = 210, kTop = 100, kRight = 470, kBottom = 220;
// The pin panel below it, drawn afresh for every pin.
constexpr int kPinTop = 240, kPinBottom = 275;
// The shadow of the pin panel runs up the right side from the main rectangle's shadow,
// across the face's last column there.
constexpr int kPinShadowTop = 160;

constexpr int kFaceColour = colours::kMagenta;
constexpr int kTextColour = colours::kGreen;
constexpr int kPinFaceColour = colours::kLightMagenta;
constexpr int kPinTextColour = colours::kLightGreen;

constexpr int kLabelX = 215;

constexpr int kTypeRow = 107, kTypeFieldX = 322;
constexpr int kHeightRow = 122, kHeightFieldX = 346;
constexpr int kInfoRow = 137, kInfoRowStep = 16, kInfoFieldX = 362;
constexpr int kPinCountRow = 200, kPinCountFieldX = 346;
constexpr int kSideRow = 250, kSideAnswerX = 306;
constexpr int kPositionRow = 265, kPositionFieldX = 322;
constexpr int kExtraRow = 215, kExtraFieldX = 426;
// Each text field takes what its record's array holds, its terminating zero included.
constexpr int kTypeSize = sizeof(CElement::stringID);
constexpr int kInfoSize = sizeof(CElement::eInfo[0]);
constexpr int kInfoLines = std::extent_v<decltype(CElement::eInfo)>;
constexpr int kExtraSize = sizeof(CElement::extInfo);

// The keys that answer the side question of a pin.
struct SideAnswer {
    int code;
    BOOL input;
};
constexpr SideAnswer kSideAnswers[] = {
    {'1', TRUE}, {'T', TRUE}, {'t', TRUE}, {'0', FALSE}, {'F', FALSE}, {'f', FALSE},
};

// Numbers are typed in up to 4 characters.
constexpr int kNumberSize = 5;

using platform::kEndOfInput;

// Decimal value of a typed number: leading blanks and a sign allowed, reading stops at the
// first non-digit, no digits give 0. Kept within the 16 bits the records hold.
std::int16_t toNumber(const char* text) {
    constexpr long kMin = std::numeric_limits<std::int16_t>::min();
    constexpr long kMax = std::numeric_limits<std::int16_t>::max();
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > kMax + 1)
            value = kMax + 1;
    }
    if (negative)
        value = -value;
    return std::int16_t(value < kMin ? kMin : value > kMax ? kMax : value);
}

// One number field. A field ended at once by the end of input writes nothing into the buffer, so
// a buffer still holding a code the field never stores (kEndOfInput ends it) was left alone: the
// number keeps its former value. Typing that was all erased again leaves the empty text, 0.
std::int16_t readNumber(int x, int y, std::int16_t former) {
    char sn[kNumberSize] = {char(kEndOfInput), 0};
    if (getgtext(x, y, sn, kNumberSize) == nullptr && sn[0] == char(kEndOfInput))
        return former;
    return toNumber(sn);
}

// The side question: keys are read until one answers it. Function and cursor keys come as
// 0 and then their scan code, each tested on its own, so Shift+F1 (scan code 84, 'T')
// answers input. With no input left (the window was closed) the pin becomes an output.
BOOL askSide() {
    for (;;) {
        const int code = platform::getch();
        for (const SideAnswer& answer : kSideAnswers)
            if (code == answer.code)
                return answer.input;
        if (code == kEndOfInput && platform::inputEnded())
            return FALSE;
    }
}

void askPin(CKontact* pin) {
    setfillstyle(SOLID_FILL, colours::kDarkGrey);
    bar(kRight, kPinShadowTop, kRight + kShadowDepth, kPinTop + kShadowDepth);
    drawShadowedBox(kLeft, kPinTop, kRight, kPinBottom, kPinFaceColour);
    setcolor(kPinTextColour);
    outtextxy(kLabelX, kSideRow, "Вход/Выход: "_cp866);
    pin->IsInput = askSide();
    outtextxy(kSideAnswerX, kSideRow, pin->IsInput == TRUE ? "Вход"_cp866 : "Выход"_cp866);
    outtextxy(kLabelX, kPositionRow, "Расположение: "_cp866);
    pin->kHight = readNumber(kPositionFieldX, kPositionRow, pin->kHight);
}

} // namespace

void setEInfo(CElement* e) {
    hideMouse();
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    drawShadowedBox(kLeft, kTop, kRight, kBottom, kFaceColour);
    setcolor(kTextColour);

    outtextxy(kLabelX, kTypeRow, "Тип элемента: "_cp866);
    getgtext(kTypeFieldX, kTypeRow, e->stringID, kTypeSize);
    outtextxy(kLabelX, kHeightRow, "Высота элемента: "_cp866);
    e->eHight = readNumber(kHeightFieldX, kHeightRow, e->eHight);
    for (int i = 0; i < kInfoLines; ++i) {
        int row = kInfoRow + kInfoRowStep * i;
        outtextxy(kLabelX, row, "Строка информации: "_cp866);
        getgtext(kInfoFieldX, row, e->eInfo[i], kInfoSize);
    }
    outtextxy(kLabelX, kPinCountRow, "Число контактов: "_cp866);
    e->kNum = readNumber(kPinCountFieldX, kPinCountRow, e->kNum);

    for (int k = 0; k < e->kNum; ++k) {
        CKontact* pin = appendKontact(e);
        if (pin == nullptr) {
            // Out of memory: the element keeps the pins it got, and says so.
            e->kNum = std::int16_t(k);
            break;
        }
        askPin(pin);
    }

    setfillstyle(SOLID_FILL, kFaceColour);
    setcolor(kTextColour);
    outtextxy(kLabelX, kExtraRow, "Дополнительная информация: "_cp866);
    getgtext(kExtraFieldX, kExtraRow, e->extInfo, kExtraSize);

    // The main rectangle and the pin panel below it go together.
    eraseShadowedBox(kLeft, kTop, kRight, kPinBottom);
    showMouse();
}

void changeEInfo(CElement* e) {
    deleteKontacts(e);
    setEInfo(e);
}
