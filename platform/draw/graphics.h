#pragma once
// The drawing operations of a 640 x 480, 16-colour graphics screen, in the form the program's
// drawing code calls them: a current drawing colour, fill style, text justification and
// background colour over one framebuffer of colour indices. That state is a Painter's; the
// familiar calls below use the current painter of the calling thread, the screen's unless a
// PainterScope has chosen one of an offscreen picture.
//
// Colours keep only their low four bits on screen (EGA values 56..63 show as 8..15), but
// getcolor() and getfillsettings() give back the value passed.

#include "platform/draw/framebuffer.h"
#include <string>

enum { DETECT = 0, VGA = 9, VGAHI = 2 };
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum { LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2 };
enum { BOTTOM_TEXT = 0, TOP_TEXT = 2 }; // vertical centre is CENTER_TEXT (1)

struct textsettingstype {
    int font;
    int direction;
    int charsize;
    int horiz;
    int vert;
};

struct fillsettingstype {
    int pattern;
    int color;
};

// The EGA/VGA driver; registering it is all the program does with it.
void EGAVGA_driver();
int registerbgidriver(void (*driver)());

// Starts the 640 x 480 16-colour mode: *graphdriver = VGA, *graphmode = VGAHI, the screen
// cleared to 0, drawing colour 15, solid fill 15, justification left / top, background 0.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void closegraph();

int getmaxx();
int getmaxy();

void setbkcolor(int color);
int getbkcolor();
void cleardevice();

void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void getfillsettings(fillsettingstype* fill);

void bar(int left, int top, int right, int bottom);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void line(int x1, int y1, int x2, int y2);

void settextjustify(int horiz, int vert);
void gettextsettings(textsettingstype* text);
void outtextxy(int x, int y, const char* text);

namespace platform {

// The drawing and fill colour initgraph starts with.
inline constexpr int kDefaultDrawingColor = 15;

// The drawing state of one framebuffer. The screen has its own; offscreen pictures get one
// from a PainterScope.
class Painter {
  public:
    explicit Painter(Framebuffer& target);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Framebuffer& target() const { return *target_; }
    // The state initgraph starts with.
    void reset();

    void clear();
    void bar(int left, int top, int right, int bottom);
    void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
    void line(int x1, int y1, int x2, int y2);
    void setTextJustify(int horiz, int vert);
    void outText(int x, int y, const char* text);

    int color = kDefaultDrawingColor;
    int fillPattern = SOLID_FILL;
    int fillColor = kDefaultDrawingColor;
    int horiz = LEFT_TEXT;
    int vert = TOP_TEXT;
    int bkcolor = 0;

  private:
    Framebuffer& canvas(); // the target, noting that the screen changed
    void fillBar(Framebuffer& fb, int l, int t, int r, int b) const;
    Framebuffer* target_;
};

// Drawing into `target` for as long as it lives, with a painter of its own in initgraph's
// state: the familiar calls of this thread go to it, then back to the painter before it.
// Threads each with their own scope draw at the same time without touching each other.
class PainterScope {
  public:
    explicit PainterScope(Framebuffer& target);
    ~PainterScope();
    PainterScope(const PainterScope&) = delete;
    PainterScope& operator=(const PainterScope&) = delete;

  private:
    Painter painter_;
    Painter* previous_;
};

// The framebuffer the current painter draws into.
Framebuffer& activeFramebuffer();

// Set by every drawing operation on the screen, cleared when the frame has been presented.
bool frameDirty();
void markFramePresented();

// For a host that reads the screen aloud: while kept, the texts drawn on the screen
// (outtextxy, in code page 866) are gathered a line each until taken; past a few kilobytes
// the oldest go.
void keepDrawnTexts(bool keep);
std::string takeDrawnTexts();

} // namespace platform
