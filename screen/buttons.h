#pragma once
// The editor's menus: chains of buttons built from constant tables, drawn raised, pressed
// or hidden.

#include <cstdint>

struct CButton {
    std::int16_t left, top, right, bottom; // the face, in screen pixels
    char id[25];                           // label, code page 866
    std::int16_t todo;                     // event code of a click
    CButton* next;
    CButton* prev;
};

inline constexpr int kButtonRaised = 1, kButtonPressed = 2, kButtonHidden = 3;

// The main menu (menu bar and navigation buttons), the File and the Element submenus.
extern const CButton mmenu[7];
extern const CButton fmenu[3];
extern const CButton emenu[3];

// Heap copies of source[0..bnum-1] linked in table order; bnum below 1 gives one button.
// When memory runs out the chain holds the buttons made so far (nullptr for none); the
// drawing and freeing functions accept nullptr.
CButton* createMenu(const CButton* source, int bnum);
// The chain of a whole table.
template <int N> CButton* createMenu(const CButton (&source)[N]) {
    return createMenu(source, N);
}
void DrawButton(CButton* b, int bstate);
void showMenu(CButton* b);
void hideMenu(CButton* b);
// Hides the chain, then frees it from the last button back to the first.
void deleteMenu(CButton* b);
