#include "screen/shadowed_box.h"

#include "platform/draw/colours.h"
#include "platform/draw/graphics.h"

void drawShadowedBox(int left, int top, int right, int bottom, int face) {
    // The shadow is the face's rectangle moved; the face then covers all of it but the
    // strips below and to the right.
    setfillstyle(SOLID_FILL, colours::kDarkGrey);
    bar(left + kShadowDepth, top + kShadowDepth, right + kShadowDepth, bottom + kShadowDepth);
    setfillstyle(SOLID_FILL, face);
    bar(left, top, right, bottom);
}

void eraseShadowedBox(int left, int top, int right, int bottom) {
    setfillstyle(SOLID_FILL, colours::kLightBlue);
    bar(left, top, right + kShadowDepth, bottom + kShadowDepth);
}
