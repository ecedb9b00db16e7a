#include "shell/clipboard_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "screen/message_box.h"
#include "shell/commands.h"
#include "shell/editor.h"
#include "shell/history.h"
#include "symlib/outputs/json_form.h"

namespace {

// The most characters a message box shows across the screen: (8n + 15) / 2 <= 319.
constexpr std::size_t kMessageChars = 78;

// Whether the text could be a library's JSON form at all: an object, after blanks.
bool looksLikeJson(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text[start] == '{';
}

// The first fault of the form as one line of a message box: where it is, as the reader
// names the place ("$.elements[2].eHight"), or the line and column of text that is no JSON;
// what is wrong is symlib's to tell in full.
std::string faultMessage(const symlib::JsonLibrary& pasted) {
    std::string message = "Ошибка в буфере обмена: "_cp866;
    const std::string_view fault = pasted.faults.front();
    if (pasted.firstPlace.line > 0)
        message += "строка "_cp866 + std::to_string(pasted.firstPlace.line) + ", столбец "_cp866 +
                   std::to_string(pasted.firstPlace.column);
    else
        message += cp866::fromUtf8(fault.substr(0, fault.find(": ")));
    if (message.size() > kMessageChars)
        message.resize(kMessageChars);
    return message;
}

std::size_t count(const CElement* first) {
    std::size_t n = 0;
    for (; first != nullptr; first = first->next)
        ++n;
    return n;
}

} // namespace

void copyElement() {
    if (!haveElements())
        return;
    if (!platform::putOnClipboard(symlib::libraryJson(std::vector<CElement*>{celem})))
        CMsgBox(1, "Буфер обмена недоступен."_cp866);
}

void pasteElements() {
    const std::string text = platform::clipboardText();
    if (!looksLikeJson(text)) {
        CMsgBox(1, "В буфере обмена нет элементов библиотеки."_cp866);
        return;
    }
    symlib::JsonLibrary pasted = symlib::readLibraryJson(text);
    if (pasted.noMemory) {
        CMsgBox(1, "Недостаточно памяти."_cp866);
        return;
    }
    if (!pasted.faults.empty()) {
        CMsgBox(1, faultMessage(pasted).c_str());
        return;
    }
    const std::size_t elements = count(pasted.list.get());
    if (std::size_t(maxENum + 1) + elements > library_format::kMaxElements) {
        CMsgBox(1, "Столько элементов в библиотеку не входит."_cp866);
        return;
    }
    if (felem == nullptr) {
        felem = celem = pasted.list.release();
    } else {
        CElement* first = insertCopiesAfter(celem, pasted.list.get());
        if (first == nullptr) {
            CMsgBox(1, "Недостаточно памяти."_cp866);
            return;
        }
        celem = first;
    }
    maxENum = std::int16_t(maxENum + elements);
    recordChange();
}
