#pragma once
// The editor: its state, the polling loop and the commands.

#include <cstdint>

#include "CLIB/element.h"
#include "CLIB/info_panel.h"
#include "platform/host.h"
#include "screen/buttons.h"

// Event codes: mouse states and commands.
enum : std::int16_t {
    kEventStop = 0,
    kEventLeftDown = 0x0100,
    kEventRightDown = 0x0101,
    kEventMiddleDown = 0x0110,
    kEventNoButton = 0x1111,
    kEventFileMenu = 0x2000,
    kEventNew = 0x2001,
    kEventLoad = 0x2002,
    kEventSave = 0x2003,
    kEventElementMenu = 0x3000,
    kEventInsert = 0x3001,
    kEventChange = 0x3002,
    kEventScale = 0x3003,
    kEventFirst = 0x4001,
    kEventNext = 0x4002,
    kEventPrevious = 0x4003,
    kEventLast = 0x4004,
    kEventExit = 0x4005,
};

// Editor state, program-wide as the rest of the program expects it.
extern int event;            // current event code; the loop runs while it is not 0
extern BOOL update;          // repaint the panels in the next pass
extern BOOL mOpen;           // a submenu was opened from the keyboard
extern CElement* felem;      // first element of the library
extern CElement* celem;      // current element, the one shown
extern std::int16_t maxENum; // number of elements - 1
extern CEInfoDialog* cure;   // the info panel
extern CButton* p1mmenu;     // the main menu chain
extern CButton* p1fmenu;     // the File submenu chain
extern CButton* p1emenu;     // the Element submenu chain
extern CButton* curMenu;     // the chain clicks are tested against

// Runs the editor on `host` from start-up to exit; returns the exit status (0, or 1 when no
// mouse driver was found).
int runEditor(platform::Host& host);

// The two ends of runEditor, for programs that drive the loop themselves (benchmarks):
// start-up on `host` (false, with its message shown, when no mouse driver was found), and
// the shutdown after the exit command.
bool startEditor(platform::Host& host);
void shutDownEditor();

void InitGraph();
void InitStatusBar();
void getEvent(int& event);
BOOL CheckButtons();
