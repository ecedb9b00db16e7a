#pragma once
// Where a file's or a picture's bytes go as they are made.

#include <cstdint>
#include <functional>
#include <span>

// Receives the bytes as they are made; false, with errno set, when they could not be written.
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;
