// The editor's state, start-up and shutdown.

#include "shell/editor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "IO/keyboard_mouse.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/colours.h"
#include "platform/draw/cp866.h"
#include "platform/draw/graphics.h"
#include "screen/message_box.h"
#include "screen/symbol/symbol_layout.h"
#include "screen/symbol_view.h"
#include "shell/commands.h"
#include "shell/history.h"
#include "shell/recovery.h"
#include "shell/title.h"
#include "shell/window_title.h"

int event = 1;
BOOL update = FALSE;
BOOL mOpen = FALSE;
CElement* felem = nullptr;
CElement* celem = nullptr;
std::int16_t maxENum = -1;
CEInfoDialog* cure = nullptr;
CButton* p1mmenu = nullptr;
CButton* p1fmenu = nullptr;
CButton* p1emenu = nullptr;
CButton* curMenu = nullptr;
BOOL changed = FALSE;
int exitStatus = 0;

namespace {

// Status bar (0, 460)-(640, 480): a dark grey and white edge around a light grey face.
struct Bar {
    int left, top, right, bottom;
};
constexpr Bar kBarEdge = {0, 460, 640, 480}, kBarLight = {2, 462, 640, 480};
constexpr Bar kBarFace = {2, 462, 637, 477};
constexpr int kBarDarkGrey = colours::kDarkGrey, kBarWhite = colours::kWhite;
constexpr int kBarLightGrey = colours::kLightGrey, kTitleColour = colours::kLightCyan;
constexpr int kTitleX = 20, kTitleY = 470;
constexpr int kBackground = colours::kLightBlue;
// Where the one message without a mouse driver is written.
constexpr int kNoMouseX = 100, kNoMouseY = 100;

// Every run starts from the same state, so that tests can run the editor many times.
void resetState() {
    event = 1;
    update = FALSE;
    mOpen = FALSE;
    felem = celem = nullptr;
    maxENum = -1;
    cure = nullptr;
    p1mmenu = p1fmenu = p1emenu = curMenu = nullptr;
    changed = FALSE;
    exitStatus = 0;
    DELTA = kDefaultStep;
    platform::clearKeyboard();
    platform::resetMouseInput();
}

// "Найдена несохранённая работа: NAME. Enter - загрузить, Esc - позже.", NAME cut to what
// the screen's width leaves it.
constexpr std::string_view kFoundBefore = "Найдена несохранённая работа: ";
constexpr std::string_view kFoundAfter = ". Enter - загрузить, Esc - позже.";
constexpr std::size_t kMessageChars = 77; // the widest message box with its shadow
constexpr std::string_view kCutMark = "...";

// The newest unsaved work of an earlier run that was never loaded is offered once, in the
// message box's style: Enter loads it, Esc goes on without it.
void offerRecovery() {
    const std::optional<RecoveryFile> found = unloadedRecoveryFile();
    if (!found)
        return;
    const std::string before = cp866::fromUtf8(kFoundBefore), after = cp866::fromUtf8(kFoundAfter);
    std::string name = cp866::fromUtf8(libraryName(found->origin));
    const std::size_t room = kMessageChars - before.size() - after.size();
    if (name.size() > room)
        name = name.substr(0, room - kCutMark.size()) + std::string(kCutMark);
    const bool load = CAskBox(1, (before + name + after).c_str());
    update = TRUE;
    if (load)
        loadNamedLibrary(found->path.c_str());
}

} // namespace

void InitGraph() {
    int gdriver = DETECT;
    int gmode = 4; // replaced by the detected mode
    registerbgidriver(EGAVGA_driver);
    initgraph(&gdriver, &gmode, "");
}

void InitStatusBar() {
    const auto fill = [](const Bar& b, int colour) {
        setfillstyle(SOLID_FILL, colour);
        bar(b.left, b.top, b.right, b.bottom);
    };
    fill(kBarEdge, kBarDarkGrey);
    fill(kBarLight, kBarWhite);
    fill(kBarFace, kBarLightGrey);
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    setcolor(kTitleColour);
    outtextxy(kTitleX, kTitleY, kTitle.c_str());
}

bool startEditor(platform::Host& host, const char* libraryName, AtStart atStart) {
    resetState();
    platform::attachHost(&host);

    InitGraph();
    if (initMouse() == 0) {
        // No mouse driver: the one message written directly, and a stop.
        outtextxy(kNoMouseX, kNoMouseY, "Mouse not installed");
        platform::presentIfDirty();
        return false;
    }
    showMouse();
    setbkcolor(kBackground);
    InitStatusBar();
    p1mmenu = createMenu(mmenu);
    p1fmenu = createMenu(fmenu);
    p1emenu = createMenu(emenu);
    curMenu = p1mmenu;
    showMenu(curMenu);
    cure = new CEInfoDialog;
    resetHistory();
    if (libraryName != nullptr)
        loadNamedLibrary(libraryName);
    if (atStart == AtStart::OfferRecovery &&
        (libraryName == nullptr || !recoveredOrigin(libraryName)))
        offerRecovery();
    // The library the editor starts with is where undo stops; one from a recovery file is
    // still unsaved. A name of no file yet is the new library's file, which Ctrl+S creates.
    const bool unsaved = unsavedWork();
    std::string file = currentFile();
    std::error_code error;
    if (file.empty() && felem == nullptr && libraryName != nullptr &&
        std::filesystem::status(libraryName, error).type() == std::filesystem::file_type::not_found)
        file = libraryName;
    resetHistory(file);
    if (unsaved)
        forgetSavedState();
    showLibraryTitle();
    return true;
}

void shutDownEditor() {
    platform::presentIfDirty();
    closegraph();
    platform::attachHost(nullptr);
}

int runEditor(platform::Host& host, const char* libraryName, AtStart atStart) {
    if (!startEditor(host, libraryName, atStart)) {
        platform::attachHost(nullptr);
        return 1;
    }
    while (event != kEventStop) {
        getEvent(event);
        runCommand(event);
        platform::announceUnsavedWork(changed != FALSE);
    }
    shutDownEditor();
    return exitStatus;
}
