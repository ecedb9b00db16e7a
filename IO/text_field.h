#pragma once
// One line of text typed into a caller's buffer and drawn as it is typed.

// Reads at most len - 1 characters into s, drawing character k at (x + (k + 1) * 8, y).
// Enter ends the input; so does the end of input (platform::kEndOfInput), which returns
// nullptr when the field is empty. Every other code is stored, Esc and 0 among them.
char* getgtext(int x, int y, char* s, int len);

// What getgname returns when the field was not ended with Enter.
inline constexpr int kFieldCancelled = -1;
// The field of a name: as getgtext, but Esc ends it as a cancel, and so does the end of
// input. The buffer holds the text typed, terminated, in every case. Returns the number of
// characters typed (a stored 0 counts, so a caller can tell "a\0b" from "a"), or
// kFieldCancelled.
int getgname(int x, int y, char* s, int len);
