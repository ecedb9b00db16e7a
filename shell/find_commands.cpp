#include "shell/find_commands.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "CLIB/dialogs/file_dialog.h"
#include "CLIB/records/element_search.h"
#include "IO/text_field.h"
#include "platform/draw/cp866.h"
#include "screen/message_box.h"
#include "shell/commands.h"
#include "shell/editor.h"

namespace {

constexpr int kFindSize = 20;  // a type name's 19 characters
constexpr int kNumberSize = 6; // 32768: five digits

// The text typed into the box with `label`; nothing when it was cancelled or left empty.
std::string askText(const char* label, int size) {
    const CLSDialog dialog(1, label, size);
    if (dialog.sLen == kFieldCancelled)
        return {};
    return std::string(dialog.s, std::strlen(dialog.s));
}

// The number a text gives, blanks around it allowed; 0 (no element has it) for any other
// text.
long numberIn(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return 0;
    text = text.substr(start, text.find_last_not_of(' ') - start + 1);
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return number;
}

} // namespace

void findElementByName() {
    if (!haveElements())
        return;
    const std::string text = askText("Найти: "_cp866, kFindSize);
    if (text.empty())
        return;
    if (CElement* found = findElement(felem, celem, text))
        celem = found;
    else
        CMsgBox(1, "Не найдено."_cp866);
}

void goToElementNumber() {
    if (!haveElements())
        return;
    const std::string text = askText("Номер элемента: "_cp866, kNumberSize);
    if (text.empty())
        return;
    if (CElement* e = elementNumbered(felem, numberIn(text)))
        celem = e;
    else
        CMsgBox(1, "Нет такого элемента."_cp866);
}
