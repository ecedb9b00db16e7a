#pragma once
// Texts of the element records as a person reads them: code page 866 bytes in their
// fixed-size fields, shown in UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace symlib {

// The text of a fixed-size field: its bytes up to the terminator (all of them when a field
// has none, which no loaded record has).
template <std::size_t N> std::string_view fieldText(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}
// The other way: `bytes` put in a fixed-size field, the rest of it zeros. They must leave
// room for the terminator; what does not is cut off.
template <std::size_t N> void setFieldText(char (&field)[N], std::string_view bytes) {
    const std::size_t length = bytes.size() < N ? bytes.size() : N - 1;
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), length);
}

// Whether the editor's font shows the byte as a character of text rather than as one of
// the control codes 0..31 and 127.
constexpr bool printableByte(std::uint8_t byte) {
    return byte >= 0x20 && byte != 0x7F;
}

// UTF-8 safe to print or to put in a picture: control codes become the symbols that the
// PC's character set draws for them (the font draws the same), so a type name holding an
// escape code cannot steer a terminal and every byte stays visible.
std::string displayUtf8(std::string_view cp866Bytes);
// The other way: code page 866 bytes of a UTF-8 text, the symbols displayUtf8 shows for
// control codes made those codes again. A character code page 866 lacks (or a NUL) becomes
// '?', and *lossless, when given, says whether any did.
std::string fromDisplayUtf8(std::string_view utf8, bool* lossless = nullptr);

// How many characters of a value a message quotes: enough to recognise it, short enough
// that a hostile value of megabytes cannot flood the terminal.
inline constexpr std::size_t kQuotedChars = 60;

// At most `maxChars` characters of a UTF-8 text, safe to print: control codes become
// \uXXXX escapes, malformed bytes U+FFFD, and "..." marks a text cut short.
std::string shortUtf8(std::string_view utf8, std::size_t maxChars = kQuotedChars);

// "element 3 (К155ЛА3)", or "element 3" for an empty type name; `index` counts from 0.
std::string elementLabel(std::size_t index, std::string_view stringID);

} // namespace symlib
