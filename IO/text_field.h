#pragma once
// One line of text typed into a caller's buffer and drawn as it is typed.

// Reads at most len - 1 characters into s, drawing character k at (x + (k + 1) * 8, y).
// Enter ends the input; so does code 255, which returns nullptr when the field is empty.
char* getgtext(int x, int y, char* s, int len);
