#include "shell/unsaved_work.h"

#include "platform/devices/session.h"
#include "platform/draw/cp866.h"
#include "screen/message_box.h"
#include "shell/editor.h"

namespace {

const char* const kUnsavedQuestion =
    "Библиотека не сохранена. Enter - продолжить, Esc - отмена."_cp866;

} // namespace

Answer askAboutUnsaved() {
    if (changed == FALSE)
        return Answer::GoOn;
    // No input can come any more (a script ran dry): there is no one to ask.
    if (platform::attachedHost() == nullptr ||
        platform::inputState() == platform::InputState::Ended)
        return Answer::GoOn;
    platform::answerClose();
    const bool goOn = CAskBox(1, kUnsavedQuestion);
    update = TRUE;
    if (goOn)
        return Answer::GoOn;
    return platform::inputEnded() ? Answer::Closed : Answer::Cancel;
}
