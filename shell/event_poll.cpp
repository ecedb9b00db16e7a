// One pass of the polling loop: the repaint, the mouse and the keyboard turned into an event
// code, and the button test.

#include <array>

#include "IO/keyboard_mouse.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/session.h"
#include "screen/symbol_view.h"
#include "shell/editor.h"

namespace {

namespace scan = platform::scan;

// Keys that name a command. The value is what getKey returns, so a character whose code
// equals one of these scan codes acts as that key (';' is F1, 'D' is F10).
struct KeyCommand {
    std::int16_t key;
    std::int16_t event;
    bool repaint;
};
constexpr std::array<KeyCommand, 10> kKeyCommands = {{
    {scan::F1, kEventNew, true},
    {scan::F2, kEventSave, true},
    {scan::F3, kEventLoad, true},
    {scan::F4, kEventChange, true},
    {scan::F10, kEventExit, false},
    {scan::Home, kEventFirst, true},
    {scan::Left, kEventPrevious, true},
    {scan::Right, kEventNext, true},
    {scan::End, kEventLast, true},
    {scan::Ins, kEventInsert, true},
}};

// Keys that open a submenu; Ctrl+F8 and Ctrl+F9 have the codes of 'e' and 'f' as scan codes.
struct KeyMenu {
    std::int16_t key;
    std::int16_t event;
};
constexpr std::array<KeyMenu, 2> kKeyMenus = {{{'e', kEventElementMenu}, {'f', kEventFileMenu}}};
static_assert(scan::CtrlF8 == 'e' && scan::CtrlF9 == 'f');

constexpr std::int16_t kKeyEsc = platform::ascii::Esc;

// Keys of the commands that have no button. Each is a keystroke the key table above gives no
// meaning (a control character or a key without one), told apart by its whole 16-bit value:
// Del gives scan code 83 with no character, the 'S' key character 83, and 'S' stays inert.
// Ctrl+Shift+Z gives the keystroke of Ctrl+Z; the Shift held tells them apart.
enum class ShiftHeld : std::uint8_t { Either, No, Yes };
struct KeystrokeCommand {
    std::uint16_t keystroke;
    ShiftHeld shift;
    std::int16_t event;
};
using platform::keystroke;
constexpr std::array<KeystrokeCommand, 9> kKeystrokeCommands = {{
    {keystroke(scan::S, platform::ascii::CtrlS), ShiftHeld::Either, kEventSaveCurrent},
    {keystroke(scan::Z, platform::ascii::CtrlZ), ShiftHeld::No, kEventUndo},
    {keystroke(scan::Z, platform::ascii::CtrlZ), ShiftHeld::Yes, kEventRedo},
    {keystroke(scan::Y, platform::ascii::CtrlY), ShiftHeld::Either, kEventRedo},
    {keystroke(scan::Del), ShiftHeld::Either, kEventDelete},
    {keystroke(scan::F, platform::ascii::CtrlF), ShiftHeld::Either, kEventFind},
    {keystroke(scan::G, platform::ascii::CtrlG), ShiftHeld::Either, kEventGoTo},
    {keystroke(scan::C, platform::ascii::CtrlC), ShiftHeld::Either, kEventCopy},
    {keystroke(scan::V, platform::ascii::CtrlV), ShiftHeld::Either, kEventPaste},
}};

bool matches(const KeystrokeCommand& k, CKeystroke pressed) {
    if (k.keystroke != pressed.value)
        return false;
    return k.shift == ShiftHeld::Either || (k.shift == ShiftHeld::Yes) == pressed.shifted;
}

void backToMainMenu() {
    hideMenu(curMenu);
    curMenu = p1mmenu;
    mOpen = FALSE;
}

void dispatchKey(int& code, CKeystroke pressed) {
    for (const KeystrokeCommand& k : kKeystrokeCommands) {
        if (matches(k, pressed)) {
            code = k.event;
            update = TRUE;
            return;
        }
    }
    const std::int16_t key = keyCode(pressed.value);
    if (key == kKeyEsc) {
        if (curMenu != p1mmenu)
            backToMainMenu();
        return;
    }
    for (const KeyMenu& k : kKeyMenus) {
        if (k.key == key) {
            if (mOpen) {
                hideMenu(curMenu);
                curMenu = p1mmenu;
            }
            code = k.event;
            mOpen = TRUE;
            return;
        }
    }
    for (const KeyCommand& k : kKeyCommands) {
        if (k.key == key) {
            code = k.event;
            if (k.repaint)
                update = TRUE;
            return;
        }
    }
}

void repaint() {
    if (update && felem != nullptr) {
        cure->show(celem);
        drawElement(celem);
    } else if (update && felem == nullptr) {
        cure->hide();
        hideElement();
    }
    update = FALSE;
}

bool inside(const CButton& b) {
    return b.left < mo.x && mo.x < b.right && b.top < mo.y && mo.y < b.bottom;
}

} // namespace

void getEvent(int& code) {
    repaint();
    getMouseState();
    switch (mo.key) {
    case kMouseLeft:
        // The button test works on the shell's own code, as the menus' buttons write it.
        event = kEventLeftDown;
        if (CheckButtons())
            update = TRUE;
        code = event;
        break;
    case kMouseRight:
    case kMouseMiddle:
        code = mo.key;
        break;
    case kMouseNone:
        code = kEventNoButton;
        if (CKeystroke pressed = getKeystroke(); pressed.value != 0)
            dispatchKey(code, pressed);
        else if (platform::haveDroppedFile())
            code = kEventLoadDropped;
        break;
    }
    // A closed window ends the editor as F10 does, wherever it was (asking first when work
    // is unsaved); a session that ends under it ends it without asking.
    switch (platform::inputState()) {
    case platform::InputState::Terminating:
        code = kEventTerminate;
        break;
    case platform::InputState::CloseAsked:
    case platform::InputState::Ended:
        code = kEventExit;
        break;
    case platform::InputState::Running:
        break;
    }
}

BOOL CheckButtons() {
    for (;;) {
        if (inside(*curMenu)) {
            DrawButton(curMenu, kButtonPressed);
            do
                getMouseState();
            while (mo.key == kMouseLeft);
            DrawButton(curMenu, kButtonRaised);
            event = curMenu->todo;
            break;
        }
        if (curMenu->next == nullptr)
            break;
        curMenu = curMenu->next;
    }
    while (curMenu->prev != nullptr)
        curMenu = curMenu->prev;

    // Any press while a submenu is open closes it; the main menu is tested in a later pass.
    if (curMenu != p1mmenu) {
        hideMenu(curMenu);
        curMenu = p1mmenu;
        showMenu(curMenu);
        mOpen = FALSE;
    }
    switch (event) {
    case kEventFileMenu:
    case kEventElementMenu:
    case kEventExit:
    case kEventLeftDown:
        return FALSE;
    default:
        return TRUE;
    }
}
