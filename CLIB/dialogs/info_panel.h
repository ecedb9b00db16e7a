#pragma once
// The current element's data as text, in two blue boxes on the left of the screen.

#include <cstdint>

#include "CLIB/records/element.h"

class CEInfoDialog {
  public:
    CEInfoDialog();
    void show(CElement* e);
    void hide();

    std::int16_t wl, wt, wr, wb; // the main box: (10, 210)-(260, 315)
    char s[50];                  // line buffer
};
