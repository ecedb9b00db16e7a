// The commands: menus, New, Load, Save, Insert, Change, Scale, navigation and Exit.

#include "shell/commands.h"

#include <cstdlib>

#include "CLIB/entry_dialog.h"
#include "CLIB/library_codec.h"
#include "CLIB/library_file.h"
#include "IO/keyboard_mouse.h"
#include "IO/text_field.h"
#include "platform/colours.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "screen/message_box.h"
#include "screen/shadowed_box.h"
#include "screen/symbol_view.h"
#include "shell/editor.h"
#include "shell/unsaved_work.h"

namespace {

// A library file counts its elements in a 16-bit word, so it holds at most 32 768 of them.
constexpr std::int16_t kMaxLastIndex = library_format::kMaxCount;

// The Scale prompt: a green box with a shadow, the step typed in two characters at most.
constexpr int kScaleLeft = 100, kScaleTop = 100, kScaleRight = 300, kScaleBottom = 150;
constexpr int kScaleFace = colours::kGreen;
constexpr int kScaleFieldX = 260, kScaleFieldY = 125, kScaleFieldSize = 3;

void openSubmenu(CButton* submenu) {
    if (curMenu != p1mmenu)
        hideMenu(curMenu);
    curMenu = submenu;
    showMenu(curMenu);
}

void newLibrary() {
    if (askAboutUnsaved() != Answer::GoOn)
        return;
    hideMouse();
    cleardevice();
    InitStatusBar();
    showMouse();
    curMenu = p1mmenu;
    mOpen = FALSE;
    showMenu(curMenu);
    felem = celem = deleteEInfo(felem);
    maxENum = -1;
    felem = celem = insertElement(nullptr);
    setEInfo(celem);
    maxENum += 1;
    changed = TRUE;
}

// A file that cannot be opened or read leaves the library as it was: nothing the user has
// not saved is lost because of a mistyped name.
void takeLoaded(CElement* loaded) {
    if (loaded == nullptr)
        return;
    felem = celem = loaded;
    changed = FALSE;
}

void loadLibrary() {
    if (askAboutUnsaved() != Answer::GoOn)
        return;
    takeLoaded(LoadFromFile(maxENum, felem));
}

void saveLibrary() {
    if (SaveToFile(maxENum, felem))
        changed = FALSE;
}

void insertNewElement() {
    if (maxENum >= kMaxLastIndex) {
        CMsgBox(1, "Библиотека заполнена."_cp866);
        return;
    }
    if (felem == nullptr)
        felem = celem = insertElement(nullptr);
    else
        celem = insertElement(felem);
    setEInfo(celem);
    maxENum += 1;
    changed = TRUE;
}

void changeElement() {
    if (felem == nullptr)
        CMsgBox(1, "Нечего менять."_cp866);
    else {
        changeEInfo(celem);
        changed = TRUE;
    }
}

void askScale() {
    hideMouse();
    drawShadowedBox(kScaleLeft, kScaleTop, kScaleRight, kScaleBottom, kScaleFace);
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    // Written in the colour in force: blue, which the menu redraw of the button test left.
    outtextxy(115, 125, "Введите делитель: "_cp866);
    char buffer[kScaleFieldSize] = "";
    getgtext(kScaleFieldX, kScaleFieldY, buffer, kScaleFieldSize);
    // A step below 1 would stall or run away the grid drawing: keep the previous one.
    int step = std::atoi(buffer);
    if (step >= 1)
        DELTA = std::int16_t(step);
    eraseShadowedBox(kScaleLeft, kScaleTop, kScaleRight, kScaleBottom);
    showMouse();
}

bool haveElements() {
    if (felem != nullptr)
        return true;
    CMsgBox(1, "Нет элементов."_cp866);
    return false;
}

void goFirst() {
    if (haveElements())
        celem = felem;
}

// Next or previous: the neighbour along `link`, or the message that there is none.
void goAlong(CElement* CElement::*link, const char* noneMessage) {
    if (!haveElements())
        return;
    if (celem->*link != nullptr)
        celem = celem->*link;
    else
        CMsgBox(1, noneMessage);
}

void goLast() {
    if (!haveElements())
        return;
    while (celem->next != nullptr)
        celem = celem->next;
}

void exitEditor() {
    if (askAboutUnsaved() == Answer::Cancel)
        return;
    deleteMenu(p1mmenu);
    deleteMenu(p1fmenu);
    deleteMenu(p1emenu);
    p1mmenu = p1fmenu = p1emenu = curMenu = nullptr;
    delete cure;
    cure = nullptr;
    felem = celem = deleteEInfo(felem);
    event = kEventStop;
}

} // namespace

void runCommand(int code) {
    switch (code) {
    case kEventFileMenu:
        openSubmenu(p1fmenu);
        break;
    case kEventElementMenu:
        openSubmenu(p1emenu);
        break;
    case kEventNew:
        newLibrary();
        break;
    case kEventLoad:
        loadLibrary();
        break;
    case kEventSave:
        saveLibrary();
        break;
    case kEventInsert:
        insertNewElement();
        break;
    case kEventChange:
        changeElement();
        break;
    case kEventScale:
        askScale();
        break;
    case kEventFirst:
        goFirst();
        break;
    case kEventNext:
        goAlong(&CElement::next, "Этот элемент последний."_cp866);
        break;
    case kEventPrevious:
        goAlong(&CElement::prev, "Этот элемент первый."_cp866);
        break;
    case kEventLast:
        goLast();
        break;
    case kEventExit:
        exitEditor();
        break;
    default:
        break;
    }
}

void loadNamedLibrary(const char* utf8Name) {
    takeLoaded(LoadFromNamedFile(maxENum, felem, utf8Name));
    update = TRUE;
}
