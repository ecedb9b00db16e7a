#include "screen/buttons.h"

#include <new>

#include "IO/event_codes.h"
#include "IO/keyboard_mouse.h"
#include "platform/draw/colours.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"

namespace {

constexpr int kErase = colours::kLightBlue;
constexpr int kFace = colours::kWhite;
constexpr int kLabel = colours::kBlue;
constexpr int kRim = 3;     // depth of the 3-D rim, up and to the right of the face
constexpr int kPressed = 3; // a pressed face and its label move this far right and up

// A table row; the label (code page 866 bytes) is copied into `id` at compile time. A label
// with no room for its terminator writes past `id`, which does not compile.
consteval CButton button(int left, int top, int right, int bottom, const char* label, int todo) {
    CButton b{};
    b.left = std::int16_t(left);
    b.top = std::int16_t(top);
    b.right = std::int16_t(right);
    b.bottom = std::int16_t(bottom);
    for (std::size_t i = 0; label[i] != 0; ++i) {
        b.id[i] = label[i];
        b.id[i + 1] = 0;
    }
    b.todo = std::int16_t(todo);
    return b;
}

// Clears the face with its rim: (left, top - 3)-(right + 3, bottom).
void eraseButton(const CButton* b) {
    setfillstyle(SOLID_FILL, kErase);
    bar(b->left, b->top - kRim, b->right + kRim, b->bottom);
}

} // namespace

// The labels keep their trailing spaces: they are centred as written.
constexpr CButton mmenu[] = {
    button(10, 10, 80, 30, "Файл"_cp866, kEventFileMenu),
    button(85, 10, 155, 30, "Элемент"_cp866, kEventElementMenu),
    button(160, 10, 230, 30, "Выход"_cp866, kEventExit),
    button(330, 355, 450, 375, "В начало"_cp866, kEventFirst),
    button(510, 325, 630, 345, "Следующий->"_cp866, kEventNext),
    button(330, 325, 450, 345, "<-Предыдущий"_cp866, kEventPrevious),
    button(510, 355, 630, 375, "В конец"_cp866, kEventLast),
};

constexpr CButton fmenu[] = {
    button(10, 35, 140, 55, "Новый        F1"_cp866, kEventNew),
    button(10, 60, 140, 80, "Загрузить    F3"_cp866, kEventLoad),
    button(10, 85, 140, 105, "Сохранить    F2"_cp866, kEventSave),
};

constexpr CButton emenu[] = {
    button(85, 35, 195, 55, "Вставить     "_cp866, kEventInsert),
    button(85, 60, 195, 80, "Изменить   F4"_cp866, kEventChange),
    button(85, 85, 195, 105, "Масштаб      "_cp866, kEventScale),
};

CButton* createMenu(const CButton* source, int bnum) {
    if (bnum < 1)
        bnum = 1;
    CButton* first = nullptr;
    CButton* last = nullptr;
    for (int i = 0; i < bnum; ++i) {
        // With the heap full the chain ends at the buttons built so far.
        CButton* b = new (std::nothrow) CButton(source[i]);
        if (b == nullptr)
            break;
        b->next = nullptr;
        b->prev = last;
        if (last != nullptr)
            last->next = b;
        else
            first = b;
        last = b;
    }
    return first;
}

void DrawButton(CButton* b, int bstate) {
    if (b == nullptr)
        return;
    hideMouse();
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    eraseButton(b);
    setfillstyle(SOLID_FILL, kFace);
    setcolor(kFace);
    const int cx = b->left + (b->right - b->left) / 2;
    const int cy = b->top + (b->bottom - b->top) / 2;
    switch (bstate) {
    case kButtonRaised:
        bar3d(b->left, b->top, b->right, b->bottom, kRim, 1);
        setcolor(kLabel);
        outtextxy(cx, cy, b->id);
        break;
    case kButtonPressed:
        bar(b->left + kPressed, b->top - kPressed, b->right + kPressed, b->bottom - kPressed);
        setcolor(kLabel);
        outtextxy(cx + kPressed, cy - kPressed, b->id);
        break;
    case kButtonHidden:
        eraseButton(b);
        setfillstyle(SOLID_FILL, kFace);
        break;
    default:
        break;
    }
    showMouse();
}

void showMenu(CButton* b) {
    for (; b != nullptr; b = b->next)
        DrawButton(b, kButtonRaised);
}

void hideMenu(CButton* b) {
    for (; b != nullptr; b = b->next)
        DrawButton(b, kButtonHidden);
}

void deleteMenu(CButton* b) {
    if (b == nullptr)
        return;
    hideMenu(b);
    while (b->next != nullptr)
        b = b->next;
    while (b != nullptr) {
        CButton* before = b->prev;
        delete b;
        b = before;
    }
}
