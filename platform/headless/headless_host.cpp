#include "platform/headless/headless_host.h"

#include <utility>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"

namespace platform {

namespace {

// The highest set-1 scan code of the main block, the function keys and the keypad.
constexpr int kLastScan = 0x58;

// The keystroke a US keyboard gives for a character: the first key, in scan-code order,
// that types it unshifted or with Shift; scan code 0 when no key types it.
std::uint16_t keystrokeFor(std::uint8_t character) {
    if (character == 0)
        return 0; // the keystrokes with character 0 are the function and cursor keys
    for (int scan = 1; scan <= kLastScan; ++scan) {
        const KeyColumns* columns = biosKeyColumns(std::uint8_t(scan));
        if (columns == nullptr)
            continue;
        for (std::uint16_t keystroke : {columns->normal, columns->shift})
            if ((keystroke & 0xFF) == character)
                return keystroke;
    }
    return character;
}

} // namespace

HeadlessHost::HeadlessHost() {
    setMousePresent(mouseInstalled);
}

HeadlessHost::~HeadlessHost() {
    // What a run left unread must not reach the next one, nor a dangling host the devices.
    if (attachedHost() == this) {
        attachHost(nullptr);
        clearKeyboard();
        resetMouseInput();
    }
}

void HeadlessHost::setTitle(const std::string& titleUtf8) {
    if (titles_.empty() || titles_.back() != titleUtf8)
        titles_.push_back(titleUtf8);
    title_ = titleUtf8;
}

bool HeadlessHost::setClipboardText(const std::string& textUtf8) {
    if (clipboardWorks)
        clipboard = textUtf8;
    return clipboardWorks;
}

HeadlessHost& HeadlessHost::key(std::uint16_t keystroke, std::uint8_t shiftFlags) {
    steps_.push_back([keystroke, shiftFlags] { pushKeystroke(keystroke, shiftFlags); });
    return *this;
}

HeadlessHost& HeadlessHost::keys(std::initializer_list<std::uint16_t> keystrokes) {
    steps_.push_back([all = std::vector<std::uint16_t>(keystrokes)] {
        for (std::uint16_t keystroke : all)
            pushKeystroke(keystroke);
    });
    return *this;
}

HeadlessHost& HeadlessHost::type(std::string_view cp866Text) {
    steps_.push_back([text = std::string(cp866Text)] {
        for (char c : text)
            pushKeystroke(keystrokeFor(std::uint8_t(c)));
    });
    return *this;
}

HeadlessHost& HeadlessHost::mouse(int x, int y, int buttons) {
    steps_.push_back([this, x, y, buttons] {
        if (buttons != buttons_)
            mouseButtonsChanged(buttons, x, y);
        else
            mouseMoved(x, y);
        mouseX_ = x;
        mouseY_ = y;
        buttons_ = buttons;
    });
    return *this;
}

HeadlessHost& HeadlessHost::click(int x, int y) {
    return mouse(x, y, kLeftButton).mouse(x, y, 0);
}

HeadlessHost& HeadlessHost::then(std::function<void()> action) {
    steps_.push_back(std::move(action));
    return *this;
}

HeadlessHost& HeadlessHost::close() {
    steps_.push_back([this] { closeNow(); });
    return *this;
}

HeadlessHost& HeadlessHost::closeWindow() {
    steps_.push_back([] { requestClose(); });
    return *this;
}

bool HeadlessHost::pump() {
    // Nothing arrives on its own here; the driver's reset looks through this to the mouse
    // the script has or lacks, whenever a run starts.
    setMousePresent(mouseInstalled);
    return false;
}

void HeadlessHost::waitEvent() {
    if (closed_)
        return;
    if (steps_.empty()) {
        closeNow();
        return;
    }
    runNextStep();
}

void HeadlessHost::present(const Framebuffer& fb, int bkcolor) {
    lastFrame_ = fb;
    lastBkcolor_ = bkcolor;
    ++frames_;
}

void HeadlessHost::runNextStep() {
    std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
}

void HeadlessHost::closeNow() {
    if (closed_)
        return;
    frameAtClose_ = activeFramebuffer();
    resetMouseInput();
    buttons_ = 0;
    closed_ = true;
}

} // namespace platform
