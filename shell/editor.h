#pragma once
// The editor: its state, the polling loop and the commands.

#include <cstdint>

#include "CLIB/dialogs/info_panel.h"
#include "CLIB/records/element.h"
#include "IO/event_codes.h"
#include "platform/devices/session.h"
#include "screen/buttons.h"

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
extern BOOL changed;         // the library changed since the last save or load
extern int exitStatus;       // what runEditor returns once the loop has ended

// The exit status when the session ended under the editor (SIGTERM) and its unsaved work
// could not be written to a recovery file.
inline constexpr int kExitNotKept = 4;

// How the editor starts besides its library.
enum class AtStart : std::uint8_t {
    Plain,
    // Unsaved work found in the recovery folder, never loaded, is offered once (the program
    // in a window; a test or a web page has no such folder of its own).
    OfferRecovery,
};

// Runs the editor on `host` from start-up to exit; returns the exit status (0, 1 when no
// mouse driver was found, kExitNotKept). With `libraryName` (UTF-8) the editor starts with that
// library file loaded, as Load with that name would load it.
int runEditor(platform::Host& host, const char* libraryName = nullptr,
              AtStart atStart = AtStart::Plain);

// The two ends of runEditor, for programs that drive the loop themselves (benchmarks):
// start-up on `host` (false, with its message shown, when no mouse driver was found), and
// the shutdown after the exit command.
bool startEditor(platform::Host& host, const char* libraryName = nullptr,
                 AtStart atStart = AtStart::Plain);
void shutDownEditor();

void InitGraph();
void InitStatusBar();
// One pass of the polling loop: the repaint asked for, then the mouse or the keyboard turned
// into the event code written to `code` (the loop passes the shell's own `event`; the button
// test works on that).
void getEvent(int& code);
BOOL CheckButtons();
