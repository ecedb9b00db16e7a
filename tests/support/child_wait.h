#pragma once
// Waiting on a child process or on a pipe from one, never without a limit: a child that hangs
// is killed and the test fails in bounded time instead of blocking until ctest gives up.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace testing_support {

// Long enough for the slowest child a test starts (a render of the full library under the
// sanitizers), well below ctest's own limit.
inline constexpr std::chrono::milliseconds kChildTimeout = std::chrono::seconds(120);

// The wait status of `child` once it has ended. A child still running after `timeout` is
// killed and reaped, and nothing is returned. With `usage`, its resource use as wait4 gives it.
std::optional<int> waitChild(pid_t child, std::chrono::milliseconds timeout = kChildTimeout,
                             struct rusage* usage = nullptr);

// Reads up to `size` bytes from `fd` as one read(2), waiting at most `timeout` for them: what
// read returned (0 at the end of the pipe), or -1 when nothing came in time or on an error.
long readWithin(int fd, void* buffer, std::size_t size,
                std::chrono::milliseconds timeout = kChildTimeout);

} // namespace testing_support
