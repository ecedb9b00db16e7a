#pragma once
// The framebuffer as a window receives it: every colour index turned into a 32-bit
// 0xAARRGGBB pixel (SDL's ARGB8888), index 0 showing the background colour; or as a web
// page's canvas takes it, the bytes R, G, B, A of each pixel in memory order.

#include <array>
#include <cstdint>
#include <span>

#include "platform/draw/framebuffer.h"

namespace platform {

// The 16 pixels the indices stand for, index 0 as `bkcolor`.
using ArgbPalette = std::array<std::uint32_t, 16>;
ArgbPalette argbPalette(int bkcolor);

// The screen (0, 0)..(639, 479) of `fb`, rows top to bottom, into `out`, which holds
// kScreenWidth * kScreenHeight pixels; an index's upper four bits are ignored.
void convertFrame(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out);
// The same screen as bytes R, G, B, A per pixel (ImageData's order), on a little-endian
// machine; `out` holds kScreenWidth * kScreenHeight pixels of four bytes.
void convertFrameRgba(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out);
// Rows `first`..`last` (0..479, both included) of that screen alone, into their places in
// `out`: what a page pushes when only those rows changed.
void convertFrameRgba(const Framebuffer& fb, int bkcolor, std::span<std::uint32_t> out, int first,
                      int last);

// The converted screen `screen` (kScreenWidth x kScreenHeight ARGB pixels) made smaller, to
// `width` x `height` pixels (at most the screen's) in `out`: each pixel the average of the
// screen pixels its area covers, so that a line one pixel thin still shows, paler.
void shrinkFrame(std::span<const std::uint32_t> screen, int width, int height,
                 std::span<std::uint32_t> out);

} // namespace platform
