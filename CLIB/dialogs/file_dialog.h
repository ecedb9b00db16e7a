#pragma once
// The red box that asks for a library file's name. Constructing it draws the box and reads
// the name; destroying it erases the box. Esc in the name cancels the dialog, and so does
// the end of input (the window closed while it was up). The same box asks the editor's other
// one-line questions (the text to find, an element's number) with a label of their own.

#include <cstdint>

class CLSDialog {
  public:
    explicit CLSDialog(int just);
    // The box with `label` (code page 866) in place of the file name's, the field right
    // behind it, taking up to size - 1 characters (at most 22).
    CLSDialog(int just, const char* label, int size);
    ~CLSDialog();
    CLSDialog(const CLSDialog&) = delete;
    CLSDialog& operator=(const CLSDialog&) = delete;

    std::int16_t left, top, right, bottom;
    char s[25];        // the name typed, up to 22 characters
    std::int16_t sLen; // characters typed into s, a typed 0 among them; kFieldCancelled
                       // (text_field.h) when the name was not ended with Enter
};
