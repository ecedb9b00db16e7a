/*
 * Shows the progress of long work as a bar that redraws itself on one line, or passes the counts
 * to a report function. startProgress sets the clock, advanceProgress may be called at every step
 * and decides by time whether to show anything, and finishProgress wipes the bar before other
 * output follows.
 */
#include "symlib/outputs/progress.h"

#include <algorithm>

#include <unistd.h>

namespace symlib {

namespace {

constexpr int kBarWidth = 40;
constexpr char kDone = '#', kToDo = '.';

} // namespace

Progress startProgress(std::string label, std::size_t total) {
    Progress p;
    p.label = std::move(label);
    p.total = total;
    p.terminal = isatty(fileno(stderr)) == 1;
    p.start = p.lastDrawn = std::chrono::steady_clock::now();
    return p;
}

std::string progressLine(const std::string& label, std::size_t done, std::size_t total, int width) {
    // 3 of 12 steps at width 40 fill 10 places. No steps at all count as a full bar, and `done` is
    // capped so that the subtraction below cannot wrap.
    const std::size_t filled =
        total == 0 ? std::size_t(width) : std::min(done, total) * std::size_t(width) / total;
    return label + " [" + std::string(filled, kDone) +
           std::string(std::size_t(width) - filled, kToDo) + "] " + std::to_string(done) + "/" +
           std::to_string(total);
}

void advanceProgress(Progress& p, std::size_t done) {
    if (!p.terminal && !p.report)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The interval counts only after a first showing; until then the delay alone decides.
    if (now - p.start < kProgressDelay || (p.shown && now - p.lastDrawn < kProgressInterval))
        return;
    p.shown = true;
    p.lastDrawn = now;
    if (p.report) {
        p.report(done, p.total);
        return;
    }
    std::fprintf(p.stream, "\r%s", progressLine(p.label, done, p.total, kBarWidth).c_str());
    std::fflush(p.stream);
}

void finishProgress(Progress& p) {
    // A report function has drawn nothing on the stream, so there is nothing to erase.
    if (!p.shown || p.report) {
        p.shown = false;
        return;
    }
    // Back to the line's start, and clear it for what is printed next.
    std::fprintf(p.stream, "\r\033[K");
    std::fflush(p.stream);
    p.shown = false;
}

} // namespace symlib
