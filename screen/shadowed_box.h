#pragma once
// The box every dialog of the program is drawn as: a face with a dark grey shadow 5 pixels
// right of and below it.

inline constexpr int kShadowDepth = 5;

// The shadow, then the face (left, top)-(right, bottom) filled with `face`, both corners
// included; the fill style is left solid in `face`. The caller hides the cursor.
void drawShadowedBox(int left, int top, int right, int bottom, int face);
// Fills the box and its shadow with the background, light blue; the fill style is left so.
void eraseShadowedBox(int left, int top, int right, int bottom);
