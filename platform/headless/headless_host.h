#pragma once
// A host for tests: no window, a script of keystrokes and mouse states instead of a user.
// Each step of the script is delivered when the program next waits for input, so a run is
// the same every time. When the script runs dry the host closes for good and the program
// ends; the test then reads the framebuffer, the files and its notes. (A close for good,
// unlike a click on the window's close button, never asks about unsaved work: no one could
// answer.)
//
//     HeadlessHost host;
//     host.key(keys::F1).type("74LS00").key(keys::Enter)
//         .then([&] { EXPECT_EQ(screen().at(20, 470), 11); })
//         .key(keys::F10);
//     runEditor(host);

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices/scan_codes.h"
#include "platform/devices/session.h"

namespace platform {

class HeadlessHost : public Host {
  public:
    HeadlessHost();
    ~HeadlessHost() override;

    // --- the script: each call appends one step --------------------------------------
    HeadlessHost& key(std::uint16_t keystroke, std::uint8_t shiftFlags = 0);
    HeadlessHost& keys(std::initializer_list<std::uint16_t> keystrokes); // all in one step
    // Code-page-866 characters as keystrokes, in one step; the scan code is that of the
    // key of a US keyboard that types the character, 0 for characters no key types.
    HeadlessHost& type(std::string_view cp866Text);
    // The pointer to (x, y) with the buttons `buttons` (kLeftButton | ...).
    HeadlessHost& mouse(int x, int y, int buttons);
    // Left press and release at (x, y): two steps.
    HeadlessHost& click(int x, int y);
    // Runs `action` when the program reaches this point of the script.
    HeadlessHost& then(std::function<void()> action);
    // Ends the run here: no input comes any more, even if steps follow.
    HeadlessHost& close();
    // The window's close button: a request the program answers (requestClose in host.h);
    // the script goes on.
    HeadlessHost& closeWindow();

    std::size_t stepsLeft() const { return steps_.size(); }

    // A start without a mouse driver (the program must stop with its message).
    bool mouseInstalled = true;
    // The scripted desktop's clipboard: the text it holds, and whether it takes a new one.
    std::string clipboard;
    bool clipboardWorks = true;

    // What the host showed: the last frame presented and how many frames there were.
    const Framebuffer& lastFrame() const { return lastFrame_; }
    int lastBkcolor() const { return lastBkcolor_; }
    int framesPresented() const { return frames_; }
    // The screen as it was when the script ran dry (before the program's exit drew).
    const Framebuffer& frameAtClose() const { return frameAtClose_; }
    bool cursorShown() const { return cursorShown_; }
    // The window's title as the program gave it last, and every title it gave in turn
    // (one given twice in a row counted once).
    const std::string& title() const { return title_; }
    const std::vector<std::string>& titles() const { return titles_; }

    // --- Host ---------------------------------------------------------------------------
    bool pump() override;
    void waitEvent() override;
    void present(const Framebuffer& fb, int bkcolor) override;
    void showCursor(bool shown) override { cursorShown_ = shown; }
    bool closed() const override { return closed_; }
    void setTitle(const std::string& titleUtf8) override;
    bool setClipboardText(const std::string& textUtf8) override;
    std::string clipboardText() override { return clipboard; }

  private:
    void runNextStep();
    void closeNow();

    std::deque<std::function<void()>> steps_;
    bool closed_ = false;
    bool cursorShown_ = false;
    int mouseX_ = 0, mouseY_ = 0, buttons_ = 0;
    Framebuffer lastFrame_, frameAtClose_;
    int lastBkcolor_ = 0;
    int frames_ = 0;
    std::string title_;
    std::vector<std::string> titles_;
};

// Key values for scripts, as the BIOS keyboard service gives them: the scan code in the high
// byte, the character in the low one.
namespace keys {
using platform::keystroke;
inline constexpr std::uint16_t Esc = kEscKeystroke, Enter = keystroke(scan::Enter, 13),
                               Backspace = keystroke(scan::Backspace, 8),
                               Tab = keystroke(scan::Tab, 9), Space = keystroke(scan::Space, ' ');
inline constexpr std::uint16_t F1 = keystroke(scan::F1), F2 = keystroke(scan::F2),
                               F3 = keystroke(scan::F3), F4 = keystroke(scan::F4),
                               F5 = keystroke(scan::F5), F6 = keystroke(scan::F6),
                               F7 = keystroke(scan::F7), F8 = keystroke(scan::F8),
                               F9 = keystroke(scan::F9), F10 = keystroke(scan::F10);
inline constexpr std::uint16_t Home = keystroke(scan::Home), Up = keystroke(scan::Up),
                               PgUp = keystroke(scan::PgUp), Left = keystroke(scan::Left),
                               Right = keystroke(scan::Right), End = keystroke(scan::End),
                               Down = keystroke(scan::Down), PgDn = keystroke(scan::PgDn),
                               Ins = keystroke(scan::Ins), Del = keystroke(scan::Del);
inline constexpr std::uint16_t ShiftF1 = keystroke(scan::ShiftF1), CtrlF8 = keystroke(scan::CtrlF8),
                               CtrlF9 = keystroke(scan::CtrlF9);
inline constexpr std::uint16_t CtrlS = keystroke(scan::S, ascii::CtrlS),
                               CtrlY = keystroke(scan::Y, ascii::CtrlY),
                               CtrlZ = keystroke(scan::Z, ascii::CtrlZ),
                               CtrlC = keystroke(scan::C, ascii::CtrlC),
                               CtrlF = keystroke(scan::F, ascii::CtrlF),
                               CtrlG = keystroke(scan::G, ascii::CtrlG),
                               CtrlV = keystroke(scan::V, ascii::CtrlV);
} // namespace keys

} // namespace platform
