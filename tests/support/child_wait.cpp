/*
 * Both waits fix a steady-clock deadline on entry, so retries after a signal or a poll step use up
 * one allowance instead of restarting it.
 */
#include "support/child_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace testing_support {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(5);

} // namespace

std::optional<int> waitChild(pid_t child, std::chrono::milliseconds timeout, struct rusage* usage) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t got = ::wait4(child, &status, WNOHANG, usage);
        if (got == child)
            return status;
        if (got < 0 && errno != EINTR)
            return std::nullopt;
        // Tested only after a wait4, so even a zero timeout collects a child that has already
        // ended.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kPollStep);
    }
    ::kill(child, SIGKILL);
    // Reaps the killed child so that no zombie stays; its status is dropped, even if it ended by
    // itself just before the kill.
    while (::wait4(child, &status, 0, usage) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

long readWithin(int fd, void* buffer, std::size_t size, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // A negative timeout would make poll wait forever: 3 ms past the deadline, -3 becomes 0,
        // one last look without waiting.
        const int ready = ::poll(&p, 1, int(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        // A hang-up also wakes poll, so a closed, drained pipe gets here and reads 0.
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return long(n);
    }
}

} // namespace testing_support
