/*
 * Checks the texts a user may give for the exports; each function returns the first problem found
 * as a message, or "" when the text can be used.
 */
#include "symlib/outputs/export_fields.h"
#include "platform/language/translations.h"

namespace symlib {

namespace {

// The blank must stay first: the message names it in words and lists the rest through substr(1).
constexpr std::string_view kForbiddenInReference = " \"'\\/:<>?*|={}~^$#,;";

bool controlCode(char c) {
    // Without the cast, bytes above 0x7F would be negative where char is signed and pass for
    // control codes.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

} // namespace

std::string referenceProblem(std::string_view prefix) {
    if (prefix.empty())
        return _("a reference prefix cannot be empty");
    for (char c : prefix)
        if (controlCode(c) || kForbiddenInReference.find(c) != std::string_view::npos)
            return _("a reference prefix holds no blanks, control codes or any of ") +
                   std::string(kForbiddenInReference.substr(1));
    return {};
}

std::string footprintProblem(std::string_view footprint) {
    for (char c : footprint)
        if (controlCode(c) || c == '{' || c == '}')
            return _("a footprint holds no control codes, line breaks or braces");
    return {};
}

} // namespace symlib
