#pragma once
// Code page 866, the DOS Cyrillic code page the program's texts, font and files use.
//
// Texts are written in the source as UTF-8 and turned into code-page-866 bytes at
// compile time with the _cp866 literal, so that lengths and widths count bytes:
//     CMsgBox(1, "Нет элементов."_cp866);   // 14 bytes
// Run-time conversions serve the window title, typed text and file names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cp866 {

// Unicode code points of bytes 0x80..0xFF (IBM code page 866).
inline constexpr std::array<char32_t, 128> kHighHalf = {
    // 0x80: А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // 0xA0: а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F,
    // 0xB0: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F,
    // 0xF0: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x2116, 0x00A4, 0x25A0, 0x00A0};

constexpr char32_t toUnicode(std::uint8_t byte) {
    return byte < 0x80 ? char32_t(byte) : kHighHalf[byte - 0x80];
}

// The byte for a code point, or -1 when code page 866 has no such character.
constexpr int fromUnicode(char32_t c) {
    if (c < 0x80)
        return int(c);
    for (std::size_t i = 0; i < kHighHalf.size(); ++i)
        if (kHighHalf[i] == c)
            return int(0x80 + i);
    return -1;
}

// The small letter of a Latin or Cyrillic capital (Ё, Є, Ї and Ў included), any other
// byte as it is: the code page's letters sit in fixed blocks, А..П and Р..Я 0x20 and 0x50
// below their small letters, and the four others in pairs from 0xF0.
constexpr std::uint8_t toLower(std::uint8_t byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0x80 && byte <= 0x8F))
        return std::uint8_t(byte + 0x20);
    if (byte >= 0x90 && byte <= 0x9F)
        return std::uint8_t(byte + 0x50);
    if (byte >= 0xF0 && byte <= 0xF7 && byte % 2 == 0)
        return std::uint8_t(byte + 1);
    return byte;
}

// Decodes one UTF-8 sequence at text[pos], advancing pos; malformed input gives U+FFFD.
constexpr char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return std::uint8_t(text[i]); };
    std::uint8_t lead = byte(pos++);
    if (lead < 0x80)
        return lead;
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || pos + extra > text.size())
        return 0xFFFD;
    char32_t c = lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        std::uint8_t cont = byte(pos);
        if ((cont & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (cont & 0x3F);
        ++pos;
    }
    return c;
}

inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Code page 866 bytes to UTF-8 (for the window title, file names, exports).
inline std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes)
        appendUtf8(out, toUnicode(std::uint8_t(b)));
    return out;
}

// UTF-8 to code page 866; characters the code page lacks are dropped, and
// *lossless (when given) says whether any were.
inline std::string fromUtf8(std::string_view utf8, bool* lossless = nullptr) {
    std::string out;
    bool all = true;
    for (std::size_t pos = 0; pos < utf8.size();) {
        int b = fromUnicode(decodeUtf8(utf8, pos));
        if (b < 0)
            all = false;
        else
            out += char(b);
    }
    if (lossless)
        *lossless = all;
    return out;
}

// A UTF-8 literal converted at compile time; bytes are NUL-terminated.
template <std::size_t N> struct Text {
    std::array<char, N> bytes{};
    std::size_t length = 0;
    constexpr const char* c_str() const { return bytes.data(); }
    constexpr std::string_view view() const { return {bytes.data(), length}; }
};

template <std::size_t N> consteval Text<N> encode(const char (&utf8)[N]) {
    Text<N> text;
    std::string_view source(utf8, N - 1);
    for (std::size_t pos = 0; pos < source.size();) {
        int b = fromUnicode(decodeUtf8(source, pos));
        if (b < 0)
            throw "character not in code page 866"; // a compile-time error
        text.bytes[text.length++] = char(b);
    }
    return text;
}

template <std::size_t N> struct Literal {
    char chars[N];
    consteval Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = s[i];
    }
};

template <Literal S> inline constexpr auto kEncoded = encode(S.chars);

} // namespace cp866

// "Файл"_cp866 is a pointer to the NUL-terminated code-page-866 bytes.
template <cp866::Literal S> constexpr const char* operator""_cp866() {
    return cp866::kEncoded<S>.c_str();
}
