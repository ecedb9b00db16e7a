#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/encode/frame_convert.h"
#include "platform/encode/png.h"
#include "platform/pc_keyboard/pc_keyboard.h"
#include "platform/sdl/sdl_x11.h"

namespace platform {

namespace {

// The longest SDL may sleep in one wait; the program looks at its devices at least this often.
constexpr int kWaitTimeoutMs = 500;

struct ButtonRow {
    std::uint8_t sdlButton;
    int bit;
};
// SDL numbers the middle button 2 and the right one 3; the mouse driver's bits are
// 1 left, 2 right, 4 middle.
constexpr ButtonRow kButtons[] = {
    {SDL_BUTTON_LEFT, kLeftButton},
    {SDL_BUTTON_RIGHT, kRightButton},
    {SDL_BUTTON_MIDDLE, kMiddleButton},
};

int buttonBit(std::uint8_t sdlButton) {
    for (const ButtonRow& row : kButtons)
        if (row.sdlButton == sdlButton)
            return row.bit;
    return 0;
}

// The largest whole multiple of the screen that fits `bounds`, at least 1.
int windowScale(const SDL_Rect& bounds) {
    int scale = std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight);
    return std::max(scale, 1);
}

// SDL's drivers that show a window on a desktop, in the order SDL prefers them, with the
// variable that names their display. Every other driver is used only when SDL_VIDEODRIVER
// asks for it: the invisible offscreen and dummy ones would open nothing and run unseen, and
// a console driver would take over the screen of whoever started the program.
struct DesktopDriver {
    const char* name;
    const char* variable;
    const char* server;
};
constexpr DesktopDriver kDesktopDrivers[] = {
    {"x11", "DISPLAY", N_("X server")},
    {"wayland", "WAYLAND_DISPLAY", N_("Wayland compositor")},
};

const DesktopDriver* desktopDriver(const char* sdlName) {
    for (const DesktopDriver& d : kDesktopDrivers)
        if (std::strcmp(d.name, sdlName) == 0)
            return &d;
    return nullptr;
}

// Why `display` (the value of the driver's variable) cannot name a display; empty when it
// is worth trying. Wayland finds a display that is not a path in XDG_RUNTIME_DIR.
std::string unreachable(const DesktopDriver& driver, const char* display) {
    if (!display || !*display)
        return std::string(driver.variable) + _(" is not set");
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (std::strcmp(driver.name, "wayland") == 0 && display[0] != '/' &&
        (!runtimeDir || !*runtimeDir))
        return std::string(driver.variable) + "=" + display + _(" without XDG_RUNTIME_DIR");
    return {};
}

// Starts SDL's video on a driver that shows a real window: the one SDL_VIDEODRIVER names, or
// the first desktop driver whose display answers. False with what was tried in *why.
bool startVideo(std::string* why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0)
            return true;
        *why = std::string("SDL_VIDEODRIVER=") + asked + ": " + SDL_GetError();
        SDL_Quit();
        return false;
    }
    std::string tried;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const DesktopDriver* driver = desktopDriver(SDL_GetVideoDriver(i));
        if (!driver)
            continue;
        const char* display = std::getenv(driver->variable);
        // A display that cannot be there is not tried: the libraries would guess a default
        // one and print their own warnings about it.
        std::string attempt = unreachable(*driver, display);
        if (attempt.empty()) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver->name);
            if (SDL_Init(SDL_INIT_VIDEO) == 0)
                return true;
            SDL_Quit(); // also forgets the hint
            attempt = _("no ") + std::string(_(driver->server)) + _(" at ") + driver->variable +
                      "=" + display;
        }
        tried += (tried.empty() ? "" : ", ") + attempt;
    }
    *why = _("no display (") +
           (tried.empty() ? std::string(_("SDL has no desktop driver")) : tried) + ")";
    return false;
}

// The window's icon from a PNG file's bytes; a picture that cannot be read leaves the
// window without one.
void setIcon(SDL_Window* window, std::span<const std::uint8_t> png) {
    if (png.empty())
        return;
    RgbaPicture picture = decodePng(png);
    if (picture.pixels.empty())
        return;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height, 32,
                                           picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// Sizes and places the shown window: the largest whole multiple of the screen that fits the
// work area `usable` with the frame the window manager has put round it, centred in it. The
// frame is known only once the window is shown, and a manager puts it up a moment later.
void fitWorkArea(SDL_Window* window, const SDL_Rect& usable) {
    constexpr int kFrameWaitMs = 500, kFrameLookMs = 10;
    int top = 0, left = 0, bottom = 0, right = 0;
    auto frameKnown = [&] {
        return SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
               (top | left | bottom | right) != 0;
    };
    if (sdl::haveWindowManager(window)) {
        // The events that come meanwhile stay in SDL's queue for the program.
        for (int waited = 0; !frameKnown() && waited < kFrameWaitMs; waited += kFrameLookMs) {
            SDL_PumpEvents();
            SDL_Delay(kFrameLookMs);
        }
    }
    if (!frameKnown())
        top = left = bottom = right = 0;
    const SDL_Rect room{usable.x + left, usable.y + top, usable.w - left - right,
                        usable.h - top - bottom};
    const int scale = windowScale(room);
    const int w = kScreenWidth * scale, h = kScreenHeight * scale;
    SDL_SetWindowSize(window, w, h);
    SDL_SetWindowPosition(window, room.x + std::max(0, (room.w - w) / 2),
                          room.y + std::max(0, (room.h - h) / 2));
}

} // namespace

struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // A window smaller than the screen: the picture shrunk to its size (see shrunkTexture).
    SDL_Texture* shrunk = nullptr;
    int shrunkWidth = 0, shrunkHeight = 0;
    std::vector<std::uint32_t> shrunkPixels;
    // Full screen taken by the window itself, where no window manager answers the request;
    // `windowed` is where the window was before.
    bool ownFullScreen = false;
    SDL_Rect windowed{};

    SDL_Cursor* arrow = nullptr;
    SdlHost::DisplayLost lost = nullptr;
    std::string title;

    bool haveFrame = false;
    int cursorShown = -1; // unknown until the first showCursor
    int buttons = 0;
    pc_keyboard::KeyTranslator keys;
    bool altGrHeld = false; // the layout's AltGr is down (SDL reports it as the right Alt)
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(std::size_t(kScreenWidth) * kScreenHeight);

    ~Impl() {
        if (shrunk)
            SDL_DestroyTexture(shrunk);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        if (arrow)
            SDL_FreeCursor(arrow);
        SDL_Quit();
    }

    void redraw() {
        // The window and full screen alike show the largest whole multiple that fits, so that
        // every screen pixel is the same square of display pixels, centred on black.
        // A window smaller than the screen (no window manager keeps the minimum size) shows
        // the whole picture scaled down, not a cropped middle where clicks would miss.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        const bool small = w < kScreenWidth || h < kScreenHeight;
        SDL_RenderSetIntegerScale(renderer, small ? SDL_FALSE : SDL_TRUE);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (haveFrame && texture)
            SDL_RenderCopy(renderer, small ? shrunkTexture(w, h) : texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // The picture for a window smaller than the screen, made at the size it is shown at,
    // each of its pixels the average of the screen pixels it covers: scaled down by the
    // renderer, rows and columns would be dropped, and with them the strokes of letters.
    SDL_Texture* shrunkTexture(int w, int h) {
        const double fit = std::min(double(w) / kScreenWidth, double(h) / kScreenHeight);
        const int sw = std::clamp(int(kScreenWidth * fit), 1, kScreenWidth);
        const int sh = std::clamp(int(kScreenHeight * fit), 1, kScreenHeight);
        if (!shrunk || shrunkWidth != sw || shrunkHeight != sh) {
            if (shrunk)
                SDL_DestroyTexture(shrunk);
            shrunk = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, sw, sh);
            shrunkWidth = sw;
            shrunkHeight = sh;
            if (!shrunk)
                return texture;
        }
        shrunkPixels.resize(std::size_t(sw) * sh);
        shrinkFrame(pixels, sw, sh, shrunkPixels);
        SDL_UpdateTexture(shrunk, nullptr, shrunkPixels.data(), sw * 4);
        return shrunk;
    }

    // A close of the window is a request the program answers: it asks first when work is
    // unsaved, and ends by returning, which destroys the window. SDL follows the close of
    // the only window with SDL_QUIT; a request already waiting takes the second in.
    void close() { requestClose(); }

    void toggleFullScreen() {
        if (ownFullScreen) {
            ownFullScreen = false;
            SDL_SetWindowSize(window, windowed.w, windowed.h);
            SDL_SetWindowPosition(window, windowed.x, windowed.y);
        } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
            SDL_SetWindowFullscreen(window, 0);
        } else if (sdl::managerDoesFullScreen(window)) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            // With no window manager the request would go unanswered: the window covers its
            // display itself.
            SDL_Rect display;
            if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) != 0)
                return;
            SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
            SDL_GetWindowSize(window, &windowed.w, &windowed.h);
            ownFullScreen = true;
            SDL_SetWindowPosition(window, display.x, display.y);
            SDL_SetWindowSize(window, display.w, display.h);
        }
        redraw();
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            close();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                close();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                redraw();
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
            redraw();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture went with the device; the last frame is still in `pixels`.
            SDL_DestroyTexture(texture);
            if (shrunk)
                SDL_DestroyTexture(shrunk);
            shrunk = nullptr;
            texture = createTexture(renderer);
            if (texture)
                uploadAndRedraw();
            break;
        case SDL_MOUSEMOTION:
            mouseMoved(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = buttonBit(e.button.button);
            if (bit == 0)
                break;
            buttons = e.type == SDL_MOUSEBUTTONDOWN ? buttons | bit : buttons & ~bit;
            mouseButtonsChanged(buttons, e.button.x, e.button.y);
            break;
        }
        case SDL_KEYDOWN: {
            pc_keyboard::KeyPress press = keys.keyDown(e.key.keysym.scancode, modifiers(e.key));
            if (press.toggleFullScreen && !e.key.repeat)
                toggleFullScreen();
            if (press.keystroke != 0)
                pushKeystroke(press.keystroke, press.shiftFlags);
            break;
        }
        case SDL_KEYUP: {
            pc_keyboard::KeyPress press = keys.keyUp(e.key.keysym.scancode, modifiers(e.key));
            if (press.keystroke != 0)
                pushKeystroke(press.keystroke, press.shiftFlags);
            break;
        }
        case SDL_TEXTINPUT:
            for (std::uint16_t keystroke : keys.textInput(e.text.text))
                pushKeystroke(keystroke);
            break;
        case SDL_DROPFILE:
            if (e.drop.file != nullptr) {
                dropFile(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_SYSWMEVENT:
            if (lost && e.syswm.msg && sdl::windowDestroyed(*e.syswm.msg))
                lost(_(sdl::kWindowDestroyed));
            // The X event comes before SDL's key event made of it.
            if (e.syswm.msg)
                if (const int change = sdl::levelThreeShift(*e.syswm.msg); change != 0)
                    altGrHeld = change > 0;
            break;
        default:
            break;
        }
    }

    // The modifiers of a key event as the PC keyboard's rule takes them: the right Alt of a
    // layout that makes it AltGr (a third level, as German and French have) is AltGr, which
    // types characters, not the Alt of the PC's combinations.
    std::uint16_t modifiers(const SDL_KeyboardEvent& key) const {
        std::uint16_t mod = key.keysym.mod;
        if ((mod & KMOD_RALT) != 0 && altGrHeld)
            mod = std::uint16_t((mod & ~KMOD_RALT) | KMOD_MODE);
        return mod;
    }

    static SDL_Texture* createTexture(SDL_Renderer* renderer) {
        return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    }

    void uploadAndRedraw() {
        if (haveFrame && texture)
            SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * 4);
        redraw();
    }
};

std::unique_ptr<SdlHost> SdlHost::open(const char* titleUtf8, DisplayLost lost, std::string* error,
                                       std::span<const std::uint8_t> iconPng) {
    auto fail = [&](const char* what) -> std::unique_ptr<SdlHost> {
        if (error)
            *error = std::string(what) + SDL_GetError();
        return nullptr;
    };
    std::string why;
    sdl::passLateWakeUps(); // before SDL starts, which would put back the handler it found
    // SIGTERM and SIGINT are the program's: they end the session without a question, which
    // SDL's own handlers, turning them into a close of the window, would ask.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An editor is no video player: the desktop's screen saver and its lock go on working
    // while it is open, which SDL would hold off.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!startVideo(&why)) {
        if (error)
            *error = _("cannot open a window: ") + why;
        return nullptr;
    }
    if (lost && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        sdl::onXConnectionLost(lost);
    // From here on the Impl's destructor undoes whatever was made.
    auto impl = std::make_unique<Impl>();
    impl->lost = lost;

    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {0, 0, kScreenWidth, kScreenHeight};
    int scale = windowScale(usable);
    impl->window = SDL_CreateWindow(titleUtf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kScreenWidth * scale, kScreenHeight * scale,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!impl->window)
        return fail(_("cannot open a window: "));

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Every click on the window is for the program, the one that gives it the focus too.
    // SDL's X11 driver drops a press that comes within 10 ms of the window taking the focus,
    // and with no window manager SDL gives the window the focus itself as it comes up: a
    // click as the first frame shows, or one that a busy moment leaves among the same events
    // as a focus change, would be lost.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl->renderer)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer)
        return fail(_("cannot draw in the window: "));
    // The picture is drawn onto the screen's 640 x 480, scaled as redraw says; mouse
    // positions come back in the same 640 x 480.
    SDL_RenderSetLogicalSize(impl->renderer, kScreenWidth, kScreenHeight);

    impl->texture = Impl::createTexture(impl->renderer);
    if (!impl->texture)
        return fail(_("cannot draw in the window: "));

    // Only now that the renderer is made: a renderer that needs another kind of window
    // makes SDL create the window anew, which forgets both.
    SDL_SetWindowMinimumSize(impl->window, kScreenWidth, kScreenHeight);
    sdl::setLegacyTitle(impl->window, titleUtf8);
    impl->title = titleUtf8;
    setIcon(impl->window, iconPng);
    // With no window manager the server's cross would be the pointer over the window.
    impl->arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (impl->arrow)
        SDL_SetCursor(impl->arrow);
    SDL_ShowWindow(impl->window);
    fitWorkArea(impl->window, usable);
    if (lost)
        sdl::watchWindow(impl->window);
    impl->redraw();
    SDL_StartTextInput();
    return std::unique_ptr<SdlHost>(new SdlHost(std::move(impl)));
}

SdlHost::SdlHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlHost::~SdlHost() {
    SDL_StopTextInput();
}

bool SdlHost::pump() {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        impl_->handle(e);
        any = true;
    }
    return any;
}

void SdlHost::waitEvent() {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, kWaitTimeoutMs))
        impl_->handle(e);
    pump();
}

void SdlHost::present(const Framebuffer& fb, int bkcolor) {
    convertFrame(fb, bkcolor, impl_->pixels);
    impl_->haveFrame = true;
    impl_->uploadAndRedraw();
}

void SdlHost::showCursor(bool shown) {
    if (impl_->cursorShown == int(shown))
        return;
    impl_->cursorShown = int(shown);
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::setTitle(const std::string& titleUtf8) {
    if (impl_->title == titleUtf8)
        return;
    impl_->title = titleUtf8;
    SDL_SetWindowTitle(impl_->window, titleUtf8.c_str());
    sdl::setLegacyTitle(impl_->window, titleUtf8.c_str());
}

bool SdlHost::setClipboardText(const std::string& textUtf8) {
    return SDL_SetClipboardText(textUtf8.c_str()) == 0;
}

std::string SdlHost::clipboardText() {
    // SDL gives an empty text, never null, when the clipboard holds no text; it is freed
    // with SDL's own call.
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return {};
    std::string copy(text);
    SDL_free(text);
    return copy;
}

// A window never runs dry: its close is a request the program answers (host.h).
bool SdlHost::closed() const {
    return false;
}

} // namespace platform
