#pragma once
// A host that is always ready: a keystroke it is handed arrives at the next pump, as a key
// pressed while the editor sleeps would, presenting turns the frame into the window's pixels
// as the window's host does (and counts it), and waiting for the user returns at once. So a
// benchmark runs the editor's real poll and frame without measuring a window or a sleep.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/session.h"
#include "platform/encode/frame_convert.h"

namespace bench {

class BenchHost : public platform::Host {
  public:
    void press(std::uint16_t keystroke) { pending_ = keystroke; }
    long framesPresented() const { return frames_; }
    long waits() const { return waits_; }

    bool pump() override {
        if (!pending_)
            return false;
        platform::pushKeystroke(*pending_);
        pending_.reset();
        return true;
    }
    void waitEvent() override { ++waits_; }
    void present(const platform::Framebuffer& fb, int bkcolor) override {
        platform::convertFrame(fb, bkcolor, window_);
        ++frames_;
    }
    const std::vector<std::uint32_t>& window() const { return window_; }
    void showCursor(bool) override {}
    bool closed() const override { return false; }

  private:
    std::optional<std::uint16_t> pending_;
    long frames_ = 0;
    long waits_ = 0;
    std::vector<std::uint32_t> window_ =
        std::vector<std::uint32_t>(std::size_t(platform::kScreenWidth) * platform::kScreenHeight);
};

} // namespace bench
