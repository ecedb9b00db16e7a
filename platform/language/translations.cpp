#include "platform/language/translations.h"

#include <clocale>
#include <filesystem>
#include <system_error>

namespace language {

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && next != values.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void useTranslations() {
#if !defined(__EMSCRIPTEN__)
    // The messages and the character set only: numbers in files and pictures keep their
    // points whatever the language.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    // The translations lie in share/locale beside the program's bin folder, installed or in
    // the build, so that a program moved with its folders keeps them.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path().parent_path() / "share" / "locale";
    if (!error && std::filesystem::is_directory(folder, error))
        bindtextdomain(kTextDomain, folder.c_str());
    else
        bindtextdomain(kTextDomain, SYMED_LOCALE_DIR);
#endif
}

} // namespace language
