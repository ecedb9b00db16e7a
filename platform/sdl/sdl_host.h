#pragma once
// The host of the shipped program: a real window through SDL2, showing the 640 x 480 screen
// at the largest integer scale that fits, letterboxed with square pixels. The first window
// fits the desktop's work area together with the window manager's frame; a window made
// smaller than the screen (possible with no window manager) shows the whole picture scaled
// down. F11 toggles full screen, which uses the whole display at the largest scale that
// keeps the picture's proportions (whole or not), also with no window manager; closing the
// window asks the program to end (host.h); a file dropped on it is handed to the program.
//
// Only a real display will do: SDL's invisible drivers (offscreen, dummy) are used only when
// SDL_VIDEODRIVER names them, so that a program started with no display says so at once
// instead of running unseen.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/devices/session.h"

namespace platform {

class SdlHost : public Host {
  public:
    // Called when the connection to the display is lost while the window is open, with what
    // was lost ("the X server :0"); it ends the program and does not return.
    using DisplayLost = void (*)(const char* what);

    // Opens the window; nullptr with the reason in *error when there is no display.
    // `iconPng`, when given, is the window's icon as a PNG file's bytes.
    static std::unique_ptr<SdlHost> open(const char* titleUtf8, DisplayLost lost,
                                         std::string* error,
                                         std::span<const std::uint8_t> iconPng = {});
    ~SdlHost() override;

    bool pump() override;
    void waitEvent() override;
    void present(const Framebuffer& fb, int bkcolor) override;
    void showCursor(bool shown) override;
    bool closed() const override;
    void setTitle(const std::string& titleUtf8) override;
    bool setClipboardText(const std::string& textUtf8) override;
    std::string clipboardText() override;

    struct Impl;

  private:
    explicit SdlHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
