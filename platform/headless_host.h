#pragma once
// A host for tests: no window, a script of keystrokes and mouse states instead of a user.
// Each step of the script is delivered when the program next waits for input, so a run is
// the same every time. When the script runs dry the host closes, as a window close would,
// and the program ends; the test then reads the framebuffer, the files and its notes.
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

#include "platform/host.h"

namespace platform {

class HeadlessHost : public Host {
  public:
    HeadlessHost();
    ~HeadlessHost() override;

    // --- the script: each call appends one step --------------------------------------
    HeadlessHost& key(std::uint16_t keystroke);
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
    // Ends the run here, as a window close would, even if steps follow.
    HeadlessHost& close();

    std::size_t stepsLeft() const { return steps_.size(); }

    // A start without a mouse driver (the program must stop with its message).
    bool mouseInstalled = true;

    // What the host showed: the last frame presented and how many frames there were.
    const Framebuffer& lastFrame() const { return lastFrame_; }
    int lastBkcolor() const { return lastBkcolor_; }
    int framesPresented() const { return frames_; }
    // The screen as it was when the script ran dry (before the program's exit drew).
    const Framebuffer& frameAtClose() const { return frameAtClose_; }
    bool cursorShown() const { return cursorShown_; }

    // --- Host ---------------------------------------------------------------------------
    bool pump() override;
    void waitEvent() override;
    void present(const Framebuffer& fb, int bkcolor) override;
    void showCursor(bool shown) override { cursorShown_ = shown; }
    bool closed() const override { return closed_; }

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
};

// Key values for scripts, as the BIOS keyboard service gives them.
namespace keys {
inline constexpr std::uint16_t Esc = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08, Tab = 0x0F09,
                               Space = 0x3920;
inline constexpr std::uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00,
                               F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
inline constexpr std::uint16_t Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00,
                               Right = 0x4D00, End = 0x4F00, Down = 0x5000, PgDn = 0x5100,
                               Ins = 0x5200, Del = 0x5300;
inline constexpr std::uint16_t ShiftF1 = 0x5400, CtrlF8 = 0x6500, CtrlF9 = 0x6600;
} // namespace keys

} // namespace platform
