#pragma once
// The host of the shipped program: a real window through SDL2, showing the 640 x 480 screen
// at the largest integer scale that fits the desktop, letterboxed with square pixels.
// F11 toggles full screen; closing the window asks the program to end (host.h).

#include <memory>
#include <string>

#include "platform/host.h"

namespace platform {

class SdlHost : public Host {
  public:
    // Opens the window; nullptr with the reason in *error when there is no display.
    static std::unique_ptr<SdlHost> open(const char* titleUtf8, std::string* error);
    ~SdlHost() override;

    bool pump() override;
    void waitEvent() override;
    void present(const Framebuffer& fb, int bkcolor) override;
    void showCursor(bool shown) override;
    bool closed() const override;

    struct Impl;

  private:
    explicit SdlHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
