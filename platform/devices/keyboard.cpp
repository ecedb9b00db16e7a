#include "platform/devices/keyboard.h"

#include <array>

#include "platform/devices/host.h"

namespace platform {

namespace {

// Room for a long scripted or pasted line; the BIOS's own buffer held 15 keystrokes and
// beeped at the sixteenth. A full buffer drops the new keystroke, as the BIOS does.
constexpr std::size_t kBufferSize = 256;

struct KeyRow {
    std::uint8_t scan;
    KeyColumns columns;
};

// The keystrokes of the standard PC BIOS keyboard service (int 16h, functions 00h and 01h)
// for a US keyboard, by set-1 scan code: unshifted, Shift, Ctrl, Alt. The cursor block is
// that of the keypad with Num Lock off, its digits coming with Shift. Keys and combinations
// only the enhanced service (functions 10h and 11h) reports are 0 here (F11, F12, Alt with
// punctuation, Ctrl with the arrows Up and Down, the keypad's 5 and its grey keys with Ctrl
// or Alt): the standard service drops them.
constexpr KeyRow kKeyTable[] = {
    {0x01, {0x011B, 0x011B, 0x011B, 0x0000}}, // Esc
    {0x02, {0x0231, 0x0221, 0x0000, 0x7800}}, // 1 !
    {0x03, {0x0332, 0x0340, 0x0300, 0x7900}}, // 2 @  (Ctrl gives NUL)
    {0x04, {0x0433, 0x0423, 0x0000, 0x7A00}}, // 3 #
    {0x05, {0x0534, 0x0524, 0x0000, 0x7B00}}, // 4 $
    {0x06, {0x0635, 0x0625, 0x0000, 0x7C00}}, // 5 %
    {0x07, {0x0736, 0x075E, 0x071E, 0x7D00}}, // 6 ^
    {0x08, {0x0837, 0x0826, 0x0000, 0x7E00}}, // 7 &
    {0x09, {0x0938, 0x092A, 0x0000, 0x7F00}}, // 8 *
    {0x0A, {0x0A39, 0x0A28, 0x0000, 0x8000}}, // 9 (
    {0x0B, {0x0B30, 0x0B29, 0x0000, 0x8100}}, // 0 )
    {0x0C, {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}}, // - _
    {0x0D, {0x0D3D, 0x0D2B, 0x0000, 0x8300}}, // = +
    {0x0E, {0x0E08, 0x0E08, 0x0E7F, 0x0000}}, // Backspace
    {0x0F, {0x0F09, 0x0F00, 0x0000, 0x0000}}, // Tab
    {0x10, {0x1071, 0x1051, 0x1011, 0x1000}}, // q
    {0x11, {0x1177, 0x1157, 0x1117, 0x1100}}, // w
    {0x12, {0x1265, 0x1245, 0x1205, 0x1200}}, // e
    {0x13, {0x1372, 0x1352, 0x1312, 0x1300}}, // r
    {0x14, {0x1474, 0x1454, 0x1414, 0x1400}}, // t
    {0x15, {0x1579, 0x1559, 0x1519, 0x1500}}, // y
    {0x16, {0x1675, 0x1655, 0x1615, 0x1600}}, // u
    {0x17, {0x1769, 0x1749, 0x1709, 0x1700}}, // i
    {0x18, {0x186F, 0x184F, 0x180F, 0x1800}}, // o
    {0x19, {0x1970, 0x1950, 0x1910, 0x1900}}, // p
    {0x1A, {0x1A5B, 0x1A7B, 0x1A1B, 0x0000}}, // [ {
    {0x1B, {0x1B5D, 0x1B7D, 0x1B1D, 0x0000}}, // ] }
    {0x1C, {0x1C0D, 0x1C0D, 0x1C0A, 0x0000}}, // Enter
    {0x1E, {0x1E61, 0x1E41, 0x1E01, 0x1E00}}, // a
    {0x1F, {0x1F73, 0x1F53, 0x1F13, 0x1F00}}, // s
    {0x20, {0x2064, 0x2044, 0x2004, 0x2000}}, // d
    {0x21, {0x2166, 0x2146, 0x2106, 0x2100}}, // f
    {0x22, {0x2267, 0x2247, 0x2207, 0x2200}}, // g
    {0x23, {0x2368, 0x2348, 0x2308, 0x2300}}, // h
    {0x24, {0x246A, 0x244A, 0x240A, 0x2400}}, // j
    {0x25, {0x256B, 0x254B, 0x250B, 0x2500}}, // k
    {0x26, {0x266C, 0x264C, 0x260C, 0x2600}}, // l
    {0x27, {0x273B, 0x273A, 0x0000, 0x0000}}, // ; :
    {0x28, {0x2827, 0x2822, 0x0000, 0x0000}}, // ' "
    {0x29, {0x2960, 0x297E, 0x0000, 0x0000}}, // ` ~
    {0x2B, {0x2B5C, 0x2B7C, 0x2B1C, 0x0000}}, // \ |
    {0x2C, {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}}, // z
    {0x2D, {0x2D78, 0x2D58, 0x2D18, 0x2D00}}, // x
    {0x2E, {0x2E63, 0x2E43, 0x2E03, 0x2E00}}, // c
    {0x2F, {0x2F76, 0x2F56, 0x2F16, 0x2F00}}, // v
    {0x30, {0x3062, 0x3042, 0x3002, 0x3000}}, // b
    {0x31, {0x316E, 0x314E, 0x310E, 0x3100}}, // n
    {0x32, {0x326D, 0x324D, 0x320D, 0x3200}}, // m
    {0x33, {0x332C, 0x333C, 0x0000, 0x0000}}, // , <
    {0x34, {0x342E, 0x343E, 0x0000, 0x0000}}, // . >
    {0x35, {0x352F, 0x353F, 0x0000, 0x0000}}, // / ?
    {0x37, {0x372A, 0x372A, 0x0000, 0x0000}}, // keypad *
    {0x39, {0x3920, 0x3920, 0x3920, 0x3920}}, // Space
    {0x3B, {0x3B00, 0x5400, 0x5E00, 0x6800}}, // F1
    {0x3C, {0x3C00, 0x5500, 0x5F00, 0x6900}}, // F2
    {0x3D, {0x3D00, 0x5600, 0x6000, 0x6A00}}, // F3
    {0x3E, {0x3E00, 0x5700, 0x6100, 0x6B00}}, // F4
    {0x3F, {0x3F00, 0x5800, 0x6200, 0x6C00}}, // F5
    {0x40, {0x4000, 0x5900, 0x6300, 0x6D00}}, // F6
    {0x41, {0x4100, 0x5A00, 0x6400, 0x6E00}}, // F7
    {0x42, {0x4200, 0x5B00, 0x6500, 0x6F00}}, // F8
    {0x43, {0x4300, 0x5C00, 0x6600, 0x7000}}, // F9
    {0x44, {0x4400, 0x5D00, 0x6700, 0x7100}}, // F10
    {0x47, {0x4700, 0x4737, 0x7700, 0x0000}}, // Home, keypad 7
    {0x48, {0x4800, 0x4838, 0x0000, 0x0000}}, // Up, keypad 8
    {0x49, {0x4900, 0x4939, 0x8400, 0x0000}}, // PgUp, keypad 9
    {0x4A, {0x4A2D, 0x4A2D, 0x0000, 0x0000}}, // keypad -
    {0x4B, {0x4B00, 0x4B34, 0x7300, 0x0000}}, // Left, keypad 4
    {0x4C, {0x0000, 0x4C35, 0x0000, 0x0000}}, // keypad 5
    {0x4D, {0x4D00, 0x4D36, 0x7400, 0x0000}}, // Right, keypad 6
    {0x4E, {0x4E2B, 0x4E2B, 0x0000, 0x0000}}, // keypad +
    {0x4F, {0x4F00, 0x4F31, 0x7500, 0x0000}}, // End, keypad 1
    {0x50, {0x5000, 0x5032, 0x0000, 0x0000}}, // Down, keypad 2
    {0x51, {0x5100, 0x5133, 0x7600, 0x0000}}, // PgDn, keypad 3
    {0x52, {0x5200, 0x5230, 0x0000, 0x0000}}, // Ins, keypad 0
    {0x53, {0x5300, 0x532E, 0x0000, 0x0000}}, // Del, keypad .
};

struct BufferedKey {
    std::uint16_t keystroke;
    std::uint8_t shiftFlags;
};

// A ring of keystrokes, oldest first.
struct KeyBuffer {
    std::array<BufferedKey, kBufferSize> keys{};
    std::size_t head = 0, count = 0;

    bool push(BufferedKey key) {
        if (count == keys.size())
            return false;
        keys[(head + count) % keys.size()] = key;
        ++count;
        return true;
    }
    std::optional<BufferedKey> pop() {
        if (count == 0)
            return std::nullopt;
        BufferedKey key = keys[head];
        head = (head + 1) % keys.size();
        --count;
        return key;
    }
};

KeyBuffer gBuffer;
std::uint8_t gLastShiftFlags = 0;
// The scan code of a keystroke without a character, for the blocking read's second call.
std::optional<std::uint8_t> gPendingScan;

} // namespace

std::optional<std::uint16_t> biosPollKey() {
    pollHost(&keystrokeWaiting);
    if (auto key = gBuffer.pop()) {
        gLastShiftFlags = key->shiftFlags;
        return key->keystroke;
    }
    gLastShiftFlags = 0;
    if (inputState() != InputState::Running)
        return kEscKeystroke; // once input has ended, so that a message box ends
    return std::nullopt;
}

int getch() {
    for (;;) {
        if (gPendingScan) {
            int scan = *gPendingScan;
            gPendingScan.reset();
            return scan;
        }
        if (auto key = gBuffer.pop()) {
            int character = key->keystroke & 0xFF;
            if (character == 0)
                gPendingScan = std::uint8_t(key->keystroke >> 8);
            return character;
        }
        if (inputEnded())
            return kEndOfInput;
        if (attachedDevices()->pump())
            continue;
        waitForInput(true); // the blocking read is the text fields'
    }
}

void pushKeystroke(std::uint16_t keystroke, std::uint8_t shiftFlags) {
    gBuffer.push({keystroke, shiftFlags});
}

std::uint8_t lastKeyShiftFlags() {
    return gLastShiftFlags;
}

void clearKeyboard() {
    gBuffer = KeyBuffer{};
    gPendingScan.reset();
    gLastShiftFlags = 0;
}

bool keystrokeWaiting() {
    return gBuffer.count != 0;
}

const KeyColumns* biosKeyColumns(std::uint8_t scan) {
    for (const KeyRow& row : kKeyTable)
        if (row.scan == scan)
            return &row.columns;
    return nullptr;
}

std::uint16_t biosKeystroke(std::uint8_t scan, Modifier modifier) {
    const KeyColumns* columns = biosKeyColumns(scan);
    if (columns == nullptr)
        return 0;
    switch (modifier) {
    case Modifier::None:
        return columns->normal;
    case Modifier::Shift:
        return columns->shift;
    case Modifier::Ctrl:
        return columns->ctrl;
    case Modifier::Alt:
        return columns->alt;
    }
    return 0;
}

} // namespace platform
