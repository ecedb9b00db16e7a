#pragma once
// A one-line message in a red box centred on the screen, up until Enter or Esc.

void CMsgBox(int just, const char* m);
