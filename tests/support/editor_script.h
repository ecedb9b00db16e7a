#pragma once
// Script pieces for runs of the whole editor on the headless host.

#include <string>

#include "platform/headless/headless_host.h"

namespace testing_support {

// Answers the entry dialog for an element with type name `name` (code page 866) and every
// other field left empty: height 0, no pins, no additional field.
inline platform::HeadlessHost& answerEmptyElement(platform::HeadlessHost& host,
                                                  const std::string& name) {
    using platform::keys::Enter;
    if (!name.empty())
        host.type(name);
    return host.keys({Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter});
}

} // namespace testing_support
