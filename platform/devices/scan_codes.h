#pragma once
// Part of keyboard.h, on its own so that the test host's key names can use it beside X11's
// headers, which take the name None that keyboard.h's Modifier uses.

#include <cstdint>

namespace platform {

// The PC keyboard's scan codes (set 1) of the keys the program and its tests name, as the
// high byte of a keystroke; for a key without a character, also what getKey returns. The
// last three are the codes the BIOS reports for those combinations in place of the key's.
namespace scan {
inline constexpr std::uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C, Space = 0x39;
inline constexpr std::uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
                              F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
inline constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D,
                              End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
inline constexpr std::uint8_t ShiftF1 = 0x54, CtrlF8 = 0x65, CtrlF9 = 0x66;
// Letter keys the program's Ctrl combinations use.
inline constexpr std::uint8_t C = 0x2E, F = 0x21, G = 0x22, S = 0x1F, V = 0x2F, Y = 0x15, Z = 0x2C;
} // namespace scan

// The characters of the control keys the program answers: the low byte of their keystrokes,
// and what the blocking read gives for them.
namespace ascii {
inline constexpr std::uint8_t Backspace = 8, Enter = 13, Esc = 27;
// The control characters of Ctrl with a letter: the letter's place in the alphabet.
inline constexpr std::uint8_t CtrlC = 3, CtrlF = 6, CtrlG = 7, CtrlS = 19, CtrlV = 22, CtrlY = 25,
                              CtrlZ = 26;
} // namespace ascii

// A keystroke as the BIOS keyboard service gives it: the scan code in the high byte, the
// character in the low one.
constexpr std::uint16_t keystroke(std::uint8_t scanCode, std::uint8_t character = 0) {
    return std::uint16_t(scanCode << 8 | character);
}
inline constexpr std::uint16_t kEscKeystroke = keystroke(scan::Esc, ascii::Esc);

} // namespace platform
