// The keys of the polling loop: which event each gives and whether it asks for a repaint.

#include <gtest/gtest.h>

#include <string>

#include "IO/keyboard_mouse.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"

namespace {

using namespace platform::keys;

// Checks what getEvent reports for a keystroke, working on the editor's global state instead of
// running the whole editor. The fixture opens graphics, empties the input devices and builds the
// menus, with the main menu current and no submenu open. A test then queues a keystroke through
// poll and compares the returned event with the globals update, curMenu and mOpen. Because those
// globals outlive a call, tests that poll in a loop and check a flag reset it before each case.
class KeyTable : public ::testing::Test {
  protected:
    void SetUp() override {
        int gd = DETECT, gm = 0;
        initgraph(&gd, &gm, "");
        // Keyboard and mouse state is global, so input left by an earlier test would otherwise be
        // read by the first getEvent here.
        platform::clearKeyboard();
        platform::resetMouseInput();
        initMouse();
        showMouse();
        p1mmenu = createMenu(mmenu, 7);
        p1fmenu = createMenu(fmenu, 3);
        p1emenu = createMenu(emenu, 3);
        curMenu = p1mmenu;
        mOpen = FALSE;
        update = FALSE;
        felem = celem = nullptr;
    }
    void TearDown() override {
        // Tear-down runs in the reverse order of SetUp: the menus go first, then the graphics mode
        // they were created under.
        deleteMenu(p1mmenu);
        deleteMenu(p1fmenu);
        deleteMenu(p1emenu);
        closegraph();
    }
    // Queues one keystroke with the Shift state held with it, then runs a single getEvent, which
    // hands its result back through the reference argument.
    int poll(std::uint16_t keystroke, std::uint8_t shiftFlags = 0) {
        platform::pushKeystroke(keystroke, shiftFlags);
        int e = 1;
        getEvent(e);
        return e;
    }
};

struct KeyCase {
    const char* name;
    // The high byte is the scan code and the low byte the character. 0x2247 is scan code 0x22 with
    // 'G' (0x47), and 0x47 is also the scan code of Home, so both rows expect kEventFirst.
    std::uint16_t keystroke;
    int event;
    bool repaint;
};

// Characters whose code equals a command key's scan code act as that key.
const KeyCase kKeyCases[] = {
    {"F1", F1, kEventNew, true},          {"semicolon", 0x273B, kEventNew, true},
    {"F2", F2, kEventSave, true},         {"less", 0x333C, kEventSave, true},
    {"F3", F3, kEventLoad, true},         {"equals", 0x0D3D, kEventLoad, true},
    {"F4", F4, kEventChange, true},       {"greater", 0x343E, kEventChange, true},
    {"F10", F10, kEventExit, false},      {"D", 0x2044, kEventExit, false},
    {"Home", Home, kEventFirst, true},    {"G", 0x2247, kEventFirst, true},
    {"Left", Left, kEventPrevious, true}, {"K", 0x254B, kEventPrevious, true},
    {"Right", Right, kEventNext, true},   {"M", 0x324D, kEventNext, true},
    {"End", End, kEventLast, true},       {"O", 0x184F, kEventLast, true},
    {"Ins", Ins, kEventInsert, true},     {"R", 0x1352, kEventInsert, true},
    {"x", 0x2D78, kEventNoButton, false}, {"Enter", Enter, kEventNoButton, false},
    {"F5", F5, kEventNoButton, false},
};

TEST_F(KeyTable, CommandKeys) {
    for (const KeyCase& c : kKeyCases) {
        // A TRUE left by the previous case must not count for this one: F10 expects no repaint but
        // follows rows that do.
        update = FALSE;
        EXPECT_EQ(poll(c.keystroke), c.event) << c.name;
        EXPECT_EQ(update == TRUE, c.repaint) << c.name;
        EXPECT_EQ(curMenu, p1mmenu) << c.name;
    }
}

// The keys of the commands without a button: control characters and keys without one, told
// apart by the whole keystroke and the Shift held with it.
struct ShiftedKeyCase {
    const char* name;
    std::uint16_t keystroke;
    // Needed because the keystroke alone can be ambiguous: Ctrl+Z and Ctrl+Shift+Z both arrive as
    // CtrlZ, and only the Shift bit separates undo from redo.
    std::uint8_t shiftFlags;
    int event;
};
constexpr std::uint8_t kLeftShift = platform::shift_flags::LeftShift;
constexpr std::uint8_t kCtrl = platform::shift_flags::Ctrl;
// Del must match as a whole keystroke. 'S' (0x1F53) has Del's scan code 0x53 as its character and
// the keypad point (0x532E) has it as its scan code, yet neither may delete.
const ShiftedKeyCase kNewKeyCases[] = {
    {"Del", Del, 0, kEventDelete},
    {"S, same code as Del", 0x1F53, kLeftShift, kEventNoButton},
    {"s", 0x1F73, 0, kEventNoButton},
    {"Ctrl+S", CtrlS, kCtrl, kEventSaveCurrent},
    {"Ctrl+Shift+S", CtrlS, kCtrl | kLeftShift, kEventSaveCurrent},
    {"Ctrl+Z", CtrlZ, kCtrl, kEventUndo},
    {"Ctrl+Shift+Z", CtrlZ, kCtrl | kLeftShift, kEventRedo},
    {"Ctrl+Shift+Z, right Shift", CtrlZ, kCtrl | platform::shift_flags::RightShift, kEventRedo},
    {"Ctrl+Y", CtrlY, kCtrl, kEventRedo},
    {"Ctrl+F", CtrlF, kCtrl, kEventFind},
    {"Ctrl+G", CtrlG, kCtrl, kEventGoTo},
    {"Ctrl+C", CtrlC, kCtrl, kEventCopy},
    {"Ctrl+Shift+C", CtrlC, kCtrl | kLeftShift, kEventCopy},
    {"Ctrl+V", CtrlV, kCtrl, kEventPaste},
    {"Ctrl+Shift+V", CtrlV, kCtrl | kLeftShift, kEventPaste},
    {"F", 0x2146, kLeftShift, kEventNoButton},
    {"v", 0x2F76, 0, kEventNoButton},
    {"Z", 0x2C5A, kLeftShift, kEventNoButton},
    {"y", 0x1579, 0, kEventNoButton},
    {"keypad point", 0x532E, 0, kEventNoButton},
};

TEST_F(KeyTable, KeysWithoutButtons) {
    for (const ShiftedKeyCase& c : kNewKeyCases) {
        update = FALSE;
        const int e = poll(c.keystroke, c.shiftFlags);
        EXPECT_EQ(e, c.event) << c.name;
        // The table has no repaint column, since here every row with a command expects a repaint
        // and every other row expects none.
        EXPECT_EQ(update == TRUE, c.event != kEventNoButton) << c.name;
    }
}

// No printable character took a new meaning: every one that no key of the old table names
// leaves the main screen as it was, whatever key typed it and with Shift or not.
TEST_F(KeyTable, PrintableCharactersKeepTheirMeaning) {
    // These are the characters that do act as commands: the first group gives the events in
    // kKeyCases, while 'e' and 'f' open the submenus.
    const std::string commandCharacters = ";<=>DGKMOR"
                                          "ef";
    // Starts at 32 because codes below it are control characters, which carry the Ctrl commands.
    // The counter is an int, as an 8-bit one would wrap before reaching 256.
    for (int character = 32; character < 256; ++character) {
        if (commandCharacters.find(char(character)) != std::string::npos)
            continue;
        // Pairs each character with the scan codes of the newer command keys, so a match on the
        // scan code alone would show up as an unwanted event.
        for (std::uint8_t scanCode : {std::uint8_t(0), platform::scan::S, platform::scan::Z,
                                      platform::scan::Y, platform::scan::Del, platform::scan::C,
                                      platform::scan::F, platform::scan::G, platform::scan::V}) {
            for (std::uint8_t flags : {std::uint8_t(0), kLeftShift}) {
                // The shift binds tighter than the OR: scan code 0x1F with 's' (0x73) gives
                // 0x1F73.
                const auto keystroke = std::uint16_t(scanCode << 8 | character);
                EXPECT_EQ(poll(keystroke, flags), kEventNoButton) << std::hex << keystroke;
            }
        }
    }
}

// With nothing queued, getEvent must still return and overwrite the 1 preset in e.
TEST_F(KeyTable, NoKeyLeavesNoButtonEvent) {
    int e = 1;
    getEvent(e);
    EXPECT_EQ(e, kEventNoButton);
    EXPECT_EQ(update, FALSE);
}

TEST_F(KeyTable, SubmenuKeysIncludingCtrlF8AndCtrlF9) {
    struct {
        std::uint16_t keystroke;
        int event;
    } cases[] = {{0x1265, kEventElementMenu},
                 {CtrlF8, kEventElementMenu},
                 {0x2166, kEventFileMenu},
                 {CtrlF9, kEventFileMenu}};
    for (auto c : cases) {
        // The preceding case leaves mOpen TRUE, which would make the next key act on an already
        // open submenu.
        mOpen = FALSE;
        EXPECT_EQ(poll(c.keystroke), c.event);
        EXPECT_EQ(mOpen, TRUE);
        EXPECT_EQ(update, FALSE);
    }
}

TEST_F(KeyTable, EscClosesAnOpenSubmenuWithoutRepaint) {
    // Sets up by hand the state of an open submenu: it is current, drawn and flagged in mOpen.
    curMenu = p1emenu;
    showMenu(curMenu);
    mOpen = TRUE;
    EXPECT_EQ(poll(Esc), kEventNoButton);
    EXPECT_EQ(curMenu, p1mmenu);
    EXPECT_EQ(mOpen, FALSE);
    EXPECT_EQ(update, FALSE);
    // The submenu's buttons are erased to the background.
    EXPECT_EQ(platform::activeFramebuffer().at(90, 37), 9);
}

TEST_F(KeyTable, SecondSubmenuKeyHidesTheFirstOpenedFromTheKeyboard) {
    curMenu = p1fmenu;
    showMenu(curMenu);
    mOpen = TRUE;
    EXPECT_EQ(poll(0x1265), kEventElementMenu);
    // The main menu is current again even though the event asks for the other submenu; getEvent
    // only reports that request.
    EXPECT_EQ(curMenu, p1mmenu);
    EXPECT_EQ(platform::activeFramebuffer().at(15, 37), 9); // "Новый" erased
}

} // namespace
