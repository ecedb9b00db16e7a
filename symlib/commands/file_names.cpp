/*
 * Builds file names from an element's position and its type name, replacing the bytes that do not
 * belong in a name.
 */
#include "symlib/commands/file_names.h"

#include <string_view>

#include "platform/draw/cp866.h"

namespace symlib {

namespace {

constexpr char kReplacement = '_';
constexpr std::string_view kForbidden = "/\\:*?\"<>| ";
constexpr std::uint8_t kNoBreakSpace = 0xFF; // code page 866

bool unsafe(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F || byte == kNoBreakSpace ||
           kForbidden.find(char(byte)) != std::string_view::npos;
}

} // namespace

std::string paddedNumber(std::size_t index, std::size_t count) {
    std::string number = std::to_string(index + 1);
    const std::size_t width = std::to_string(count).size();
    // The width is a minimum; a longer number is kept whole.
    if (number.size() < width)
        number.insert(0, width - number.size(), '0');
    return number;
}

std::string pictureFileName(std::size_t index, std::size_t count, std::string_view stringID,
                            std::string_view extension) {
    std::string name;
    // Bytes are judged in code page 866, before conversion to UTF-8, so one byte stands for one
    // character. Index 6 of 120 with "74/00 A" and "sym" gives "007_74_00_A.sym".
    for (std::size_t i = 0; i < stringID.size(); ++i) {
        const auto byte = std::uint8_t(stringID[i]);
        if (unsafe(byte) || (i == 0 && byte == '.'))
            name += kReplacement;
        else
            cp866::appendUtf8(name, cp866::toUnicode(byte));
    }
    std::string file = paddedNumber(index, count);
    if (!name.empty())
        file += "_" + name;
    file += ".";
    file += extension;
    return file;
}

} // namespace symlib
