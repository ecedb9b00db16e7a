#pragma once
// The magenta dialog in which an element's data are typed, field after field.

#include "CLIB/records/element.h"

// Asks every field of e in turn; e has no pins on entry.
void setEInfo(CElement* e);
// Drops the pins of e and asks every field again.
void changeEInfo(CElement* e);
