#pragma once
// The program's icon as the desktop shows it (the 64 x 64 PNG installed with it), built
// into the program for its window.

#include <cstdint>
#include <span>

extern const std::span<const std::uint8_t> kIconPng;
