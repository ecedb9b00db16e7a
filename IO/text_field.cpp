#include "IO/text_field.h"

#include "platform/devices/keyboard.h"
#include "platform/draw/font.h"
#include "platform/draw/graphics.h"

namespace {

using platform::kEndOfInput; // what the read yields once there is no more input

// Codes of the console's character read that the field acts on.
constexpr int kEnter = platform::ascii::Enter;
constexpr int kBackspace = platform::ascii::Backspace;
constexpr int kEsc = platform::ascii::Esc;
// The full block of code page 866: written in the background colour it covers a cell.
constexpr char kFullBlock = char(219);

constexpr int kCellWidth = platform::kGlyphSize; // pixels of a character at size 1

enum class FieldEnd { Enter, EndOfInput, Cancel };

// The typing itself: reads codes until one ends the field, storing and drawing the others;
// Esc ends it only when `escCancels`. The characters typed are s[0 .. count - 1]; nothing
// has been written after them.
FieldEnd readField(int x, int y, char* s, int len, bool escCancels, int& count) {
    const int drawColour = getcolor();
    fillsettingstype fill;
    getfillsettings(&fill);
    textsettingstype text;
    gettextsettings(&text);
    const int step = text.charsize * kCellWidth;

    int& i = count;
    i = 0;
    char* write = s;
    for (;;) {
        const int code = platform::getch();
        if (code == kEnter)
            return FieldEnd::Enter;
        if (code == kEndOfInput)
            return FieldEnd::EndOfInput;
        if (code == kEsc && escCancels)
            return FieldEnd::Cancel;
        if (code == kBackspace) {
            if (i == 0)
                continue;
            --write;
            write[0] = kFullBlock;
            setcolor(fill.color);
            outtextxy(x + i * step, y, write);
            write[0] = 0;
            setcolor(drawColour);
            --i;
        } else if (i < len - 1) {
            write[0] = char(code);
            write[1] = 0;
            ++i;
            outtextxy(x + i * step, y, write);
            ++write;
        }
    }
}

// Ends the text after its `count` characters; a buffer too small for even the terminator is
// never written.
void terminate(char* s, int len, int count) {
    if (len >= 1)
        s[count] = 0;
}

} // namespace

char* getgtext(int x, int y, char* s, int len) {
    int count = 0;
    const FieldEnd end = readField(x, y, s, len, false, count);
    // Nothing typed: the caller's buffer keeps what it held.
    if (end == FieldEnd::EndOfInput && count == 0)
        return nullptr;
    terminate(s, len, count);
    return s;
}

int getgname(int x, int y, char* s, int len) {
    int count = 0;
    const FieldEnd end = readField(x, y, s, len, true, count);
    terminate(s, len, count);
    // A name is only what Enter confirms: a half-typed one is no answer when input ends.
    return end == FieldEnd::Enter ? count : kFieldCancelled;
}
