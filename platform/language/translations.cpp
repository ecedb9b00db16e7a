#include "platform/language/translations.h"

#include <langinfo.h>

#include <clocale>
#include <filesystem>
#include <string>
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
    // The messages' language only: numbers in files and pictures keep their points whatever
    // the language, and the program's character handling stays the C library's own, as the
    // window's library is known to overrun a buffer of typed text under a multibyte one (a
    // Russian layout in a UTF-8 locale). The texts are given in the character set the user's
    // locale names, ours and the C library's (its error texts) alike.
    std::setlocale(LC_MESSAGES, "");
    // Read off the user's character handling, then back to the C library's.
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const std::string characters = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, "C");
        bind_textdomain_codeset(kTextDomain, characters.c_str());
        bind_textdomain_codeset("libc", characters.c_str());
    }
    // The translations lie in share/locale beside the program's folder (bin when installed)
    // or, in the build, beside the program itself, so that a program moved with its folders
    // keeps them.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    for (const std::filesystem::path& top :
         {program.parent_path().parent_path(), program.parent_path()}) {
        const std::filesystem::path folder = top / "share" / "locale";
        std::error_code missing;
        if (!error && std::filesystem::is_directory(folder, missing)) {
            bindtextdomain(kTextDomain, folder.c_str());
            return;
        }
    }
    bindtextdomain(kTextDomain, SYMED_LOCALE_DIR);
#endif
}

} // namespace language
