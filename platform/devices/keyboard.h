#pragma once
// The keyboard as the PC BIOS keyboard service and the console present it: a buffer of
// 16-bit keystrokes (scan code in the high byte, character code in the low byte), read
// either without waiting or with the console's blocking, non-echoing character read.

#include <cstdint>
#include <optional>

#include "platform/devices/scan_codes.h"

namespace platform {

// --- for the program -------------------------------------------------------------------

// Removes and returns the oldest keystroke, or nothing when none is waiting. Never blocks
// for long: when nothing at all has happened since the last poll it may sleep until the
// next input event, so that a polling loop costs no CPU while the user does nothing.
std::optional<std::uint16_t> biosPollKey();

// What the blocking read yields once input has ended (inputEnded in host.h): the code that
// ends every text field.
inline constexpr int kEndOfInput = 255;

// The console's blocking read: waits for a keystroke and yields its character code; a
// keystroke without one (function and cursor keys) yields 0, and the next call its scan
// code. Once input has ended it yields kEndOfInput at once.
int getch();

// The BIOS's shift flags (the byte int 16h, function 02h reads): which of Shift, Ctrl and
// Alt were held. Here they are those of the keystroke biosPollKey took last, kept with it in
// the buffer, so that a keystroke read late still tells how it was made.
namespace shift_flags {
inline constexpr std::uint8_t RightShift = 0x01, LeftShift = 0x02, Ctrl = 0x04, Alt = 0x08;
inline constexpr std::uint8_t Shift = RightShift | LeftShift;
} // namespace shift_flags
std::uint8_t lastKeyShiftFlags();

// --- for hosts --------------------------------------------------------------------------

// Appends a keystroke made with the shift keys `shiftFlags` held (dropped when the buffer is
// full, as the BIOS does).
void pushKeystroke(std::uint16_t keystroke, std::uint8_t shiftFlags = 0);
// Empties the buffer and forgets a half-read function key.
void clearKeyboard();
bool keystrokeWaiting();

// The values the standard BIOS keyboard service gives for one physical key, by PC scan
// code (set 1): unshifted, with Shift, with Ctrl, with Alt. 0 means no keystroke.
struct KeyColumns {
    std::uint16_t normal, shift, ctrl, alt;
};
// The row for scan code `scan`, or nullptr for a key the standard service does not know.
const KeyColumns* biosKeyColumns(std::uint8_t scan);

enum class Modifier { None, Shift, Ctrl, Alt };
// The keystroke for a key press, 0 when it gives none. Ctrl wins over Alt over Shift.
std::uint16_t biosKeystroke(std::uint8_t scan, Modifier modifier);

} // namespace platform
