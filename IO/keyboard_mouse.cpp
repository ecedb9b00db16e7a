#include "IO/keyboard_mouse.h"

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"

CMouse mo = {0, 0, kMouseNone};

namespace {

// The driver's button bits in the order they are tested: the left button wins, so that a
// press held on a button stays a left press whatever else is pressed meanwhile.
struct ButtonCode {
    int bit;
    std::int16_t code;
};
constexpr ButtonCode kButtonCodes[] = {
    {platform::kLeftButton, kMouseLeft},
    {platform::kRightButton, kMouseRight},
    {platform::kMiddleButton, kMouseMiddle},
};

std::int16_t classify(int buttons) {
    for (const ButtonCode& b : kButtonCodes)
        if (buttons & b.bit)
            return b.code;
    return kMouseNone;
}

} // namespace

std::int16_t keyCode(std::uint16_t value) {
    std::int16_t character = std::int16_t(value & 0xFF);
    if (character != 0)
        return character;
    return std::int16_t(value >> 8);
}

CKeystroke getKeystroke() {
    std::optional<std::uint16_t> keystroke = platform::biosPollKey();
    if (!keystroke)
        return {0, false};
    return {*keystroke, (platform::lastKeyShiftFlags() & platform::shift_flags::Shift) != 0};
}

std::int16_t getKey() {
    return keyCode(getKeystroke().value);
}

std::int16_t initMouse() {
    return std::int16_t(platform::mouseReset());
}

void showMouse() {
    platform::mouseShowCursor();
}
void hideMouse() {
    platform::mouseHideCursor();
}

void getMouseState() {
    int x = 0, y = 0, buttons = 0;
    platform::mouseGetState(x, y, buttons);
    mo.x = std::int16_t(x);
    mo.y = std::int16_t(y);
    mo.key = classify(buttons);
}
