#pragma once
// The program's colours by name. The display shows the low four bits of a colour, so the EGA
// values 56-63 passed for some of them show as 8-15, while getcolor and getfillsettings give
// them back as passed; where the program passes both values of one colour, the second name
// carries its value.

namespace colours {

inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kLightGrey = 7;
inline constexpr int kLightBlue = 9; // the screen's background, what erasing fills with
inline constexpr int kLightCyan = 11;
inline constexpr int kDarkGrey = 56; // shadows, the status bar's edge
inline constexpr int kLightGreen = 58;
inline constexpr int kLightMagenta = 61;
inline constexpr int kYellow = 62;
inline constexpr int kWhite = 63;

// The same colours as the symbol view writes them.
inline constexpr int kDarkGrey8 = 8;
inline constexpr int kLightBlue57 = 57;

} // namespace colours
