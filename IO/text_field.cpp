#include "IO/text_field.h"

#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace {

// Codes of the console's character read that the field acts on.
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kEndOfInput = 255; // what the read yields once there is no more input
// The full block of code page 866: written in the background colour it covers a cell.
constexpr char kFullBlock = char(219);

constexpr int kCellWidth = 8; // pixels of a character at size 1

} // namespace

char* getgtext(int x, int y, char* s, int len) {
    const int drawColor = getcolor();
    fillsettingstype fill;
    getfillsettings(&fill);
    textsettingstype text;
    gettextsettings(&text);
    const int step = text.charsize * kCellWidth;

    int i = 0;
    char* write = s;
    int code;
    while ((code = platform::getch()) != kEnter && code != kEndOfInput) {
        if (code == kBackspace) {
            if (i == 0)
                continue;
            --write;
            write[0] = kFullBlock;
            setcolor(fill.color);
            outtextxy(x + i * step, y, write);
            write[0] = 0;
            setcolor(drawColor);
            --i;
        } else if (i < len - 1) {
            write[0] = char(code);
            write[1] = 0;
            ++i;
            outtextxy(x + i * step, y, write);
            ++write;
        }
    }
    // Nothing typed: the caller's buffer keeps what it held.
    if (code == kEndOfInput && i == 0)
        return nullptr;
    // A buffer too small for even the terminator is never written.
    if (len >= 1)
        write[0] = 0;
    return s;
}
