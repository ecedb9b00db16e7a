#pragma once
// A one-line message in a red box centred on the screen, up until Enter or Esc.

void CMsgBox(int just, const char* m);
// The same box as a question: true when Enter answered it, false for Esc.
bool CAskBox(int just, const char* m);
