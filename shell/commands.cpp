// The commands: menus, New, Load, Save, Insert, Change, Scale, navigation and Exit, and those
// of the keys without a button: save to the current file, undo, redo, delete, find, go to,
// copy, paste (find_commands.cpp, clipboard_commands.cpp), and the load of a dropped file.

#include "shell/commands.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CLIB/dialogs/entry_dialog.h"
#include "CLIB/dialogs/library_file.h"
#include "CLIB/format/library_codec.h"
#include "IO/keyboard_mouse.h"
#include "IO/text_field.h"
#include "platform/devices/session.h"
#include "platform/draw/colours.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "platform/language/translations.h"
#include "screen/message_box.h"
#include "screen/shadowed_box.h"
#include "screen/symbol_view.h"
#include "shell/clipboard_commands.h"
#include "shell/editor.h"
#include "shell/find_commands.h"
#include "shell/history.h"
#include "shell/library_files.h"
#include "shell/recovery.h"
#include "shell/unsaved_work.h"
#include "shell/window_title.h"

namespace {

// A library file counts its elements in a 16-bit word, so it holds at most 32 768 of them.
constexpr std::int16_t kMaxLastIndex = library_format::kMaxCount;

// The Scale prompt: a green box with a shadow, the step typed in two characters at most.
constexpr int kScaleLeft = 100, kScaleTop = 100, kScaleRight = 300, kScaleBottom = 150;
constexpr int kScaleFace = colours::kGreen;
constexpr int kScaleLabelX = 115, kScaleLabelY = 125;
constexpr int kScaleFieldX = 260, kScaleFieldY = 125, kScaleFieldSize = 3;

// The entry dialog on an element of its own, the library untouched while it is up: New,
// Insert and Change take what was typed only once the dialog has ended as it should. One
// ended early (the window closed, the session ending under the editor, the display gone)
// leaves the library, and the recovery file written then, as it was before the command.
// With `former`, Change's dialog: every field asked again, kept where the user keeps it.
// Empty when the dialog was cut short or there was no memory for it (after the message).
ElementList enterElement(const CElement* former) {
    ElementList entered(insertElement(nullptr));
    if (!entered || (former != nullptr && copyElementData(entered.get(), *former) == FALSE)) {
        CMsgBox(1, noMemoryMessage());
        return {};
    }
    if (former != nullptr)
        changeEInfo(entered.get());
    else
        setEInfo(entered.get());
    if (platform::inputEnded())
        return {};
    return entered;
}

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
    ElementList entered = enterElement(nullptr);
    if (!entered)
        return;
    felem = celem = deleteEInfo(felem);
    felem = celem = entered.release();
    maxENum = 0;
    // A current file that is not there yet (named at start) is where the new library goes.
    std::error_code error;
    recordNewLibrary(!currentFile().empty() && !std::filesystem::exists(currentFile(), error));
}

// A file that cannot be opened or read leaves the library as it was: nothing the user has
// not saved is lost because of a mistyped name.
void loadLibrary() {
    if (askAboutUnsaved() != Answer::GoOn)
        return;
    loadEditorLibrary();
}

void loadDropped() {
    std::optional<std::string> file = platform::takeDroppedFile();
    if (!file || askAboutUnsaved() != Answer::GoOn)
        return;
    loadNamedLibrary(file->c_str());
}

void saveLibrary() {
    saveEditorLibrary(SaveTarget::AskedName);
}

// Ctrl+S: straight to the current file, as F2 would write it; with none, F2 itself.
void saveToCurrentFile() {
    saveEditorLibrary(SaveTarget::CurrentFile);
}

void insertNewElement() {
    if (maxENum >= kMaxLastIndex) {
        CMsgBox(1, "Библиотека заполнена."_cp866);
        return;
    }
    ElementList entered = enterElement(nullptr);
    if (!entered)
        return;
    if (felem == nullptr)
        felem = celem = entered.release();
    else {
        CElement* added = insertElement(felem);
        if (added == nullptr || copyElementData(added, *entered.get()) == FALSE) {
            if (added != nullptr)
                unlinkElement(added);
            CMsgBox(1, noMemoryMessage());
            return;
        }
        celem = added;
    }
    maxENum += 1;
    recordChange();
}

void changeElement() {
    if (felem == nullptr) {
        CMsgBox(1, "Нечего менять."_cp866);
        return;
    }
    ElementList entered = enterElement(celem);
    if (!entered)
        return;
    if (copyElementData(celem, *entered.get()) == FALSE)
        CMsgBox(1, noMemoryMessage());
    recordChange();
}

void askScale() {
    hideMouse();
    drawShadowedBox(kScaleLeft, kScaleTop, kScaleRight, kScaleBottom, kScaleFace);
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    // Written in the colour in force: blue, which the menu redraw of the button test left.
    outtextxy(kScaleLabelX, kScaleLabelY, "Введите делитель: "_cp866);
    char buffer[kScaleFieldSize] = "";
    getgtext(kScaleFieldX, kScaleFieldY, buffer, kScaleFieldSize);
    // A step below 1 would stall or run away the grid drawing: keep the previous one.
    int step = std::atoi(buffer);
    if (step >= 1)
        DELTA = std::int16_t(step);
    eraseShadowedBox(kScaleLeft, kScaleTop, kScaleRight, kScaleBottom);
    showMouse();
}

// Del: the current element goes after the question; the next one becomes current, or the
// previous one when it was the last. Without elements left the library is empty, as after
// a failed load.
void deleteElement() {
    if (!haveElements())
        return;
    const bool yes = CAskBox(1, "Удалить элемент? Enter - да, Esc - отмена."_cp866);
    update = TRUE;
    if (!yes)
        return;
    if (celem->next == nullptr && celem->prev == nullptr) {
        felem = celem = deleteEInfo(felem);
        maxENum = -1;
    } else {
        if (celem == felem)
            felem = celem->next;
        celem = unlinkElement(celem);
        maxENum -= 1;
    }
    recordChange();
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

void freeEditor() {
    deleteMenu(p1mmenu);
    deleteMenu(p1fmenu);
    deleteMenu(p1emenu);
    p1mmenu = p1fmenu = p1emenu = curMenu = nullptr;
    delete cure;
    cure = nullptr;
    felem = celem = deleteEInfo(felem);
    event = kEventStop;
}

void terminateEditor();

void exitEditor() {
    const Answer answer = askAboutUnsaved();
    // The session ended under the question, or the window was closed again while it was up:
    // the user has not said to drop the work, so it is kept.
    if (platform::inputState() == platform::InputState::Terminating || answer == Answer::Closed)
        terminateEditor();
    else if (answer != Answer::Cancel)
        freeEditor();
}

// The session ends under the editor: no one is there to answer a question, so unsaved work
// goes to a recovery file, named on standard error, and the editor ends.
void terminateEditor() {
    if (!keepUnsavedWork())
        exitStatus = kExitNotKept;
    freeEditor();
}

// The command of each event code, and whether it may change the library (the element
// current before such a command is noted first, for undo).
struct Command {
    int event;
    void (*run)();
    bool changesLibrary;
};
constexpr Command kCommands[] = {
    {kEventFileMenu, [] { openSubmenu(p1fmenu); }, false},
    {kEventElementMenu, [] { openSubmenu(p1emenu); }, false},
    {kEventNew, newLibrary, true},
    {kEventLoad, loadLibrary, true},
    {kEventSave, saveLibrary, false},
    {kEventInsert, insertNewElement, true},
    {kEventChange, changeElement, true},
    {kEventScale, askScale, false},
    {kEventFirst, goFirst, false},
    {kEventNext, [] { goAlong(&CElement::next, "Этот элемент последний."_cp866); }, false},
    {kEventPrevious, [] { goAlong(&CElement::prev, "Этот элемент первый."_cp866); }, false},
    {kEventLast, goLast, false},
    {kEventExit, exitEditor, false},
    {kEventSaveCurrent, saveToCurrentFile, false},
    {kEventLoadDropped, loadDropped, true},
    {kEventDelete, deleteElement, true},
    {kEventUndo, [] { undoChange(); }, true},
    {kEventRedo, [] { redoChange(); }, true},
    {kEventFind, findElementByName, false},
    {kEventGoTo, goToElementNumber, false},
    {kEventCopy, copyElement, false},
    {kEventPaste, pasteElements, true},
    {kEventTerminate, terminateEditor, false},
};

const Command* commandOf(int code) {
    for (const Command& command : kCommands)
        if (command.event == code)
            return &command;
    return nullptr;
}

} // namespace

bool haveElements() {
    if (felem != nullptr)
        return true;
    CMsgBox(1, "Нет элементов."_cp866);
    return false;
}

void runCommand(int code) {
    if (const Command* command = commandOf(code)) {
        if (command->changesLibrary)
            noteCurrentElement();
        command->run();
    }
    changed = unsavedWork() ? TRUE : FALSE;
    if (event != kEventStop)
        showLibraryTitle();
}

bool keepUnsavedWork() {
    if (!unsavedWork() || felem == nullptr)
        return true;
    const Recovery kept = writeRecoveryFile(maxENum, felem, currentFile());
    if (kept.written)
        std::fprintf(stderr, _("symed: the unsaved library was kept in %s\n"), kept.path.c_str());
    else
        std::fprintf(stderr, _("symed: the unsaved library could not be kept: %s\n"),
                     kept.error.c_str());
    return kept.written;
}

void loadNamedLibrary(const char* utf8Name) {
    loadEditorLibrary(utf8Name);
    update = TRUE;
}
