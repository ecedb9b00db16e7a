#pragma once
// A progress bar on standard error for work that takes more than a second, shown only when
// standard error is a terminal so that logs and pipes get no carriage returns.

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace symlib {

struct Progress {
    std::string label;
    std::size_t total = 0;
    std::FILE* stream = stderr;
    bool terminal = false;
    bool shown = false;
    // Told instead of a terminal when set (the web page's toolkit shows its own bar), as
    // often as the bar would be drawn.
    std::function<void(std::size_t done, std::size_t total)> report;
    std::chrono::steady_clock::time_point start, lastDrawn;
};

// Work shows up only after this long, and is redrawn at most this often.
inline constexpr std::chrono::milliseconds kProgressDelay{1000};
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// A bar for `total` steps on stderr, drawn only when stderr is a terminal.
Progress startProgress(std::string label, std::size_t total);
// `done` of the steps are finished.
void advanceProgress(Progress& p, std::size_t done);
// Erases the bar, if it was drawn.
void finishProgress(Progress& p);

// The bar's line for `done` of `total` steps, `width` characters of bar.
std::string progressLine(const std::string& label, std::size_t done, std::size_t total, int width);

} // namespace symlib
