#pragma once
// The programs' texts on the terminal in the user's language: each English text is looked up in the
// translations of the program's domain, installed beside the program (share/locale), and is itself
// the text when there is none. Texts with values name them {} in order, so that a translation may
// place them where its language needs them.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#define SYMED_GETTEXT(text) (text)
#define SYMED_NGETTEXT(one, many, n) ((n) == 1 ? (one) : (many))
#else
#include <libintl.h>
#define SYMED_GETTEXT(text) dgettext(language::kTextDomain, text)
#define SYMED_NGETTEXT(one, many, n) dngettext(language::kTextDomain, one, many, n)
#endif

// The translation of a text; N_ marks a text translated where it is used.
#define _(text) SYMED_GETTEXT(text)
#define N_(text) (text)

namespace language {

inline constexpr const char* kTextDomain = "symed";

// `pattern` with each {} replaced by the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// The form of a text for the number `n`: "1 element", "3 elements", in languages of more
// forms the one the number takes. Its two English forms are what the translations list.
inline std::string counted(const char* one, const char* many, std::size_t n) {
    return fill(SYMED_NGETTEXT(one, many, static_cast<unsigned long>(n)), {std::to_string(n)});
}

// Points the domain at the translations installed with the program and takes the user's
// language from the environment; for the programs' main, never for the tests in process.
void useTranslations();

} // namespace language
