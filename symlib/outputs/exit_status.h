#pragma once
// The exit statuses of symlib's commands and of the programs built from its outputs.

namespace symlib {

inline constexpr int kExitOk = 0;
inline constexpr int kExitWarnings = 1;  // check: a well-formed library that draws badly
inline constexpr int kExitError = 2;     // usage, unreadable or damaged files, failed writes
inline constexpr int kExitDifferent = 1; // find: nothing found; diff: the libraries differ

} // namespace symlib
