#include "platform/draw/graphics.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/draw/font.h"

namespace {

// The EGA/VGA adapter in its 640 x 480 16-colour mode.
constexpr int kMaxX = platform::kScreenWidth - 1;
constexpr int kMaxY = platform::kScreenHeight - 1;
constexpr int kDefaultFont = 0;
constexpr int kHorizontalDirection = 0;
using platform::kGlyphSize;
constexpr int kTextSize = 1; // the text size whose glyphs are kGlyphSize pixels square

// The display shows only the low four bits of a colour value.
constexpr std::uint8_t shown(int color) {
    return std::uint8_t(color & 15);
}

// The screen, its painter and whether it changed since it was last presented.
struct Display {
    platform::Framebuffer screen;
    platform::Painter painter{screen};
    std::atomic<bool> dirty = false;
};

Display& display() {
    static Display d;
    return d;
}

// Each thread draws with its own painter, the screen's until a PainterScope chooses another.
thread_local platform::Painter* tCurrent = nullptr;

platform::Painter& current() {
    return tCurrent != nullptr ? *tCurrent : display().painter;
}

// Wide enough for products of two differences of int coordinates.
using Wide = __int128;

Wide floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

Wide ceilDiv(Wide a, Wide b) {
    return -floorDiv(-a, b);
}

// One axis of a slanted line: where it starts, how far it goes (|d| > 0) and in which
// direction, and the range of the picture along it.
struct Axis {
    long long start, length;
    int step;
    long long min, max;
};

// The pixels of a line with length(major) >= length(minor): the classic Bresenham error walk
// started at length(major) / 2. After i major steps the minor axis has moved
// k(i) = ceil((i * dMinor - e0) / dMajor) steps, so the first and last visible i follow from
// the picture's range without walking to them, and a line running millions of pixels past
// the picture costs no more than its visible part.
template <typename Plot> void walkLine(const Axis& major, const Axis& minor, Plot plot) {
    const Wide dMajor = major.length, dMinor = minor.length;
    const Wide e0 = dMajor / 2;
    // The i whose major coordinate is inside.
    Wide lo = 0, hi = dMajor;
    if (major.step > 0) {
        lo = std::max<Wide>(lo, major.min - major.start);
        hi = std::min<Wide>(hi, major.max - major.start);
    } else {
        lo = std::max<Wide>(lo, major.start - major.max);
        hi = std::min<Wide>(hi, major.start - major.min);
    }
    // The minor steps k that are inside, a..b, then the i with k(i) in a..b:
    //   k(i) >= a  <=>  i >= ceil((a * dMajor + e0 - dMajor + 1) / dMinor)
    //   k(i) <= b  <=>  i <= floor((b * dMajor + e0) / dMinor)
    Wide a = minor.step > 0 ? minor.min - minor.start : minor.start - minor.max;
    const Wide b = minor.step > 0 ? minor.max - minor.start : minor.start - minor.min;
    a = std::max<Wide>(a, 0);
    if (a > b)
        return;
    lo = std::max(lo, ceilDiv(a * dMajor + e0 - dMajor + 1, dMinor));
    hi = std::min(hi, floorDiv(b * dMajor + e0, dMinor));
    if (lo > hi)
        return;

    const Wide k = floorDiv(lo * dMinor - e0 + dMajor - 1, dMajor);
    long long err = (long long)(e0 - lo * dMinor + k * dMajor); // 0 <= err < dMajor
    long long u = major.start + major.step * (long long)lo;
    long long v = minor.start + minor.step * (long long)k;
    for (long long n = (long long)(hi - lo); n >= 0; --n) {
        plot(int(u), int(v));
        u += major.step;
        err -= minor.length;
        if (err < 0) {
            v += minor.step;
            err += major.length;
        }
    }
}

void drawLine(platform::Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t color) {
    if (y1 == y2) {
        if (y1 >= fb.minY() && y1 <= fb.maxY())
            fb.fillRect(std::min(x1, x2), y1, std::max(x1, x2), y1, color);
        return;
    }
    if (x1 == x2) {
        if (x1 < fb.minX() || x1 > fb.maxX())
            return;
        const int top = std::max(std::min(y1, y2), fb.minY());
        const int bottom = std::min(std::max(y1, y2), fb.maxY());
        // Clipped once, then a row apart: the grid of the finest scale is 300 such lines.
        const std::size_t stride = std::size_t(fb.width());
        std::uint8_t* column = fb.pixels().data() + std::size_t(x1 - fb.minX());
        for (int y = top; y <= bottom; ++y)
            column[std::size_t(y - fb.minY()) * stride] = color;
        return;
    }
    const Axis x{x1, std::llabs((long long)x2 - x1), x2 > x1 ? 1 : -1, fb.minX(), fb.maxX()};
    const Axis y{y1, std::llabs((long long)y2 - y1), y2 > y1 ? 1 : -1, fb.minY(), fb.maxY()};
    if (x.length >= y.length)
        walkLine(x, y, [&](int u, int v) { fb.set(u, v, color); });
    else
        walkLine(y, x, [&](int u, int v) { fb.set(v, u, color); });
}

// Set pixels of one glyph with its top left corner at (x, y), wholly inside fb.
void drawGlyph(platform::Framebuffer& fb, int x, int y, std::uint8_t code, std::uint8_t color) {
    const std::uint8_t* rows = &platform::kFont8x8[std::size_t(code) * kGlyphSize];
    for (int row = 0; row < kGlyphSize; ++row) {
        std::uint8_t bits = rows[row];
        if (bits == 0)
            continue;
        std::uint8_t* out = &fb.pixels()[std::size_t(y + row - fb.minY()) * fb.width() +
                                         std::size_t(x - fb.minX())];
        for (int col = 0; col < kGlyphSize; ++col, bits <<= 1)
            if (bits & 0x80)
                out[col] = color;
    }
}

} // namespace

namespace platform {

namespace {

constexpr std::size_t kDrawnTextsKept = 4096;
bool gKeepDrawnTexts = false;
std::string gDrawnTexts;

} // namespace

namespace {

void noteDrawnText(const char* text) {
    if (!gKeepDrawnTexts || tCurrent != nullptr || text == nullptr || *text == '\0')
        return;
    gDrawnTexts.append(text).push_back('\n');
    if (gDrawnTexts.size() > kDrawnTextsKept)
        gDrawnTexts.erase(0, gDrawnTexts.size() - kDrawnTextsKept);
}

} // namespace

void keepDrawnTexts(bool keep) {
    gKeepDrawnTexts = keep;
    gDrawnTexts.clear();
}

std::string takeDrawnTexts() {
    return std::exchange(gDrawnTexts, {});
}

Painter::Painter(Framebuffer& target) : target_(&target) {}

void Painter::reset() {
    color = kDefaultDrawingColor;
    fillPattern = SOLID_FILL;
    fillColor = kDefaultDrawingColor;
    horiz = LEFT_TEXT;
    vert = TOP_TEXT;
    bkcolor = 0;
}

Framebuffer& Painter::canvas() {
    Display& d = display();
    if (target_ == &d.screen)
        d.dirty.store(true, std::memory_order_relaxed);
    return *target_;
}

void Painter::fillBar(Framebuffer& fb, int l, int t, int r, int b) const {
    const std::uint8_t c = fillPattern == EMPTY_FILL ? 0 : shown(fillColor);
    fb.fillRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b), c);
}

void Painter::clear() {
    canvas().fill(0);
}

void Painter::bar(int left, int top, int right, int bottom) {
    fillBar(canvas(), left, top, right, bottom);
}

void Painter::bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    Framebuffer& fb = canvas();
    const std::uint8_t c = shown(color);
    const int rise = depth * 3 / 4;
    fillBar(fb, left + 1, top + 1, right - 1, bottom - 1);
    drawLine(fb, left, top, right, top, c);
    drawLine(fb, right, top, right, bottom, c);
    drawLine(fb, right, bottom, left, bottom, c);
    drawLine(fb, left, bottom, left, top, c);
    drawLine(fb, right, bottom, right + depth, bottom - rise, c);
    drawLine(fb, right + depth, bottom - rise, right + depth, top - rise, c);
    if (topflag != 0) {
        drawLine(fb, right + depth, top - rise, left + depth, top - rise, c);
        drawLine(fb, left + depth, top - rise, left, top, c);
        drawLine(fb, right, top, right + depth, top - rise, c);
    }
}

void Painter::line(int x1, int y1, int x2, int y2) {
    drawLine(canvas(), x1, y1, x2, y2, shown(color));
}

void Painter::setTextJustify(int h, int v) {
    if (h >= LEFT_TEXT && h <= RIGHT_TEXT)
        horiz = h;
    if (v >= BOTTOM_TEXT && v <= TOP_TEXT)
        vert = v;
}

// (x, y) is the reference point of the whole text; a centred or right-justified text of n
// characters takes 8n pixels and starts at x - 4n + 1 or x - 8n + 1.
void Painter::outText(int x, int y, const char* text) {
    if (text == nullptr)
        return;
    Framebuffer& fb = canvas();
    const long long n = (long long)std::strlen(text);
    long long left = x;
    if (horiz == CENTER_TEXT)
        left = x - kGlyphSize / 2 * n + 1;
    else if (horiz == RIGHT_TEXT)
        left = x - kGlyphSize * n + 1;
    long long top = y;
    if (vert == CENTER_TEXT)
        top = y - kGlyphSize / 2LL;
    else if (vert == BOTTOM_TEXT)
        top = y - (kGlyphSize - 1LL);
    if (top < fb.minY() || top + kGlyphSize - 1 > fb.maxY())
        return;
    const std::uint8_t c = shown(color);
    for (long long i = 0; i < n; ++i) {
        const long long cx = left + kGlyphSize * i;
        if (cx >= fb.minX() && cx + kGlyphSize - 1 <= fb.maxX())
            drawGlyph(fb, int(cx), int(top), std::uint8_t(text[i]), c);
    }
}

PainterScope::PainterScope(Framebuffer& target) : painter_(target), previous_(tCurrent) {
    tCurrent = &painter_;
}

PainterScope::~PainterScope() {
    tCurrent = previous_;
}

Framebuffer& activeFramebuffer() {
    return current().target();
}

bool frameDirty() {
    return display().dirty.load(std::memory_order_relaxed);
}

void markFramePresented() {
    display().dirty.store(false, std::memory_order_relaxed);
}

} // namespace platform

// The program's familiar calls, each over the current painter.

void EGAVGA_driver() {}

int registerbgidriver(void (*driver)()) {
    return driver != nullptr ? VGA : -1;
}

void initgraph(int* graphdriver, int* graphmode, const char*) {
    if (graphdriver != nullptr)
        *graphdriver = VGA;
    if (graphmode != nullptr)
        *graphmode = VGAHI;
    Display& d = display();
    tCurrent = nullptr;
    d.painter.reset();
    d.painter.clear();
}

// There is no text mode to go back to: the pixels stay, and what the program drew last can
// still be read (and shown) after it ends.
void closegraph() {}

int getmaxx() {
    return kMaxX;
}

int getmaxy() {
    return kMaxY;
}

void setbkcolor(int color) {
    platform::Painter& painter = current();
    painter.bkcolor = color;
    // The screen's background colour shows at once: index 0 of the frame is shown in it.
    if (&painter.target() == &display().screen)
        display().dirty.store(true, std::memory_order_relaxed);
}

int getbkcolor() {
    return current().bkcolor;
}

void cleardevice() {
    current().clear();
}

void setcolor(int color) {
    current().color = color;
}

int getcolor() {
    return current().color;
}

void setfillstyle(int pattern, int color) {
    current().fillPattern = pattern;
    current().fillColor = color;
}

void getfillsettings(fillsettingstype* fill) {
    fill->pattern = current().fillPattern;
    fill->color = current().fillColor;
}

void bar(int left, int top, int right, int bottom) {
    current().bar(left, top, right, bottom);
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    current().bar3d(left, top, right, bottom, depth, topflag);
}

void line(int x1, int y1, int x2, int y2) {
    current().line(x1, y1, x2, y2);
}

void settextjustify(int horiz, int vert) {
    current().setTextJustify(horiz, vert);
}

void gettextsettings(textsettingstype* text) {
    text->font = kDefaultFont;
    text->direction = kHorizontalDirection;
    text->charsize = kTextSize;
    text->horiz = current().horiz;
    text->vert = current().vert;
}

void outtextxy(int x, int y, const char* text) {
    current().outText(x, y, text);
    platform::noteDrawnText(text);
}
