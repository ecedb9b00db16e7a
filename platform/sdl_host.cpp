/*
 * Shows the program's 640 x 480 screen in an SDL2 window and turns window events into keyboard and
 * mouse input. Events enter through pump or waitEvent, pass one at a time through Impl::handle,
 * and leave as keystrokes, mouse positions and button sets. Frames go the other way: present
 * converts them into a pixel buffer, copies that to a texture and draws it. The buffer and texture
 * stay, so an uncovered or resized window can be redrawn without a new frame. After closing,
 * further events and frames are dropped, but the SDL objects live until the host is destroyed.
 */
#include "platform/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame_convert.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/sdl_keymap.h"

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

// Gives 0 for a button outside the table, such as a side button, and handle then ignores the
// event.
int buttonBit(std::uint8_t sdlButton) {
    for (const ButtonRow& row : kButtons)
        if (row.sdlButton == sdlButton)
            return row.bit;
    return 0;
}

// The largest whole multiple of the screen that fits `bounds`, at least 1.
int windowScale(const SDL_Rect& bounds) {
    // The tighter direction decides: bounds of 1920 x 1040 give 3 across and 2 down, so the scale
    // is 2 and the window 1280 x 960.
    int scale = std::min(bounds.w / kScreenWidth, bounds.h / kScreenHeight);
    // Bounds smaller than the screen divide to 0, which would ask for a window of no size.
    return std::max(scale, 1);
}

} // namespace

struct SdlHost::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    bool closed = false;
    bool haveFrame = false;
    // Neither 0 nor 1, so the first showCursor always reaches SDL.
    int cursorShown = -1; // unknown until the first showCursor
    int buttons = 0;
    sdl::KeyTranslator keys;
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(std::size_t(kScreenWidth) * kScreenHeight);

    // Also runs on a half-built Impl when open fails, hence the null checks. The texture belongs
    // to the renderer and the renderer to the window, so they go in that order, with SDL_Quit
    // last.
    ~Impl() {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Draws plain black until the first frame has come, or when no texture could be made.
    void redraw() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (haveFrame && texture)
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // Closing the window can bring both a close event and SDL_QUIT, so a second call must do
    // nothing. Held buttons are cleared here because handle drops everything from now on, their
    // release events included.
    void close() {
        if (closed)
            return;
        closed = true;
        SDL_HideWindow(window);
        buttons = 0;
        resetMouseInput();
    }

    // Mouse coordinates of SDL events are already in the 640 x 480 of the logical size;
    // outside the picture (on the black bars) they run past its edges.
    static int clampX(int x) { return std::clamp(x, 0, kScreenWidth - 1); }
    static int clampY(int y) { return std::clamp(y, 0, kScreenHeight - 1); }

    void toggleFullScreen() {
        // SDL's desktop flag contains the bit of its other full screen mode too, so either mode
        // counts as full.
        bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void handle(const SDL_Event& e) {
        if (closed)
            return;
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
            texture = createTexture(renderer);
            if (texture)
                uploadAndRedraw();
            break;
        case SDL_MOUSEMOTION:
            mouseMoved(clampX(e.motion.x), clampY(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = buttonBit(e.button.button);
            if (bit == 0)
                break;
            // With left held (1), pressing right gives 3, and releasing left then leaves 2.
            buttons = e.type == SDL_MOUSEBUTTONDOWN ? buttons | bit : buttons & ~bit;
            mouseButtonsChanged(buttons, clampX(e.button.x), clampY(e.button.y));
            break;
        }
        case SDL_KEYDOWN: {
            sdl::KeyPress press = keys.keyDown(e.key.keysym.scancode, e.key.keysym.mod);
            // A held key keeps sending key-downs; without the repeat test the window would flip
            // back and forth. Keystrokes are not held back this way.
            if (press.toggleFullScreen && !e.key.repeat)
                toggleFullScreen();
            if (press.keystroke != 0)
                pushKeystroke(press.keystroke);
            break;
        }
        case SDL_TEXTINPUT:
            for (std::uint16_t keystroke : keys.textInput(e.text.text))
                pushKeystroke(keystroke);
            break;
        default:
            break;
        }
    }

    static SDL_Texture* createTexture(SDL_Renderer* renderer) {
        return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    }

    // A row is 640 pixels of 4 bytes, so the pitch is 2560.
    void uploadAndRedraw() {
        if (haveFrame && texture)
            SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * 4);
        redraw();
    }
};

std::unique_ptr<SdlHost> SdlHost::open(const char* titleUtf8, std::string* error) {
    // Copies SDL's error text while the Impl still exists, before the SDL calls of its destructor
    // can change it.
    auto fail = [&](const char* what) -> std::unique_ptr<SdlHost> {
        if (error)
            *error = std::string(what) + SDL_GetError();
        return nullptr;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::string reason = std::string("cannot open a window: ") + SDL_GetError();
        SDL_Quit();
        if (error)
            *error = reason;
        return nullptr;
    }
    // From here on the Impl's destructor undoes whatever was made.
    auto impl = std::make_unique<Impl>();

    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        usable = {0, 0, kScreenWidth, kScreenHeight};
    int scale = windowScale(usable);
    // Created hidden, so that nothing flashes up if the renderer or texture then fails.
    impl->window = SDL_CreateWindow(titleUtf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    kScreenWidth * scale, kScreenHeight * scale,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!impl->window)
        return fail("cannot open a window: ");
    SDL_SetWindowMinimumSize(impl->window, kScreenWidth, kScreenHeight);

    // SDL reads this hint when a texture is created, so it must come before createTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED);
    if (!impl->renderer)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer)
        return fail("cannot draw in the window: ");
    // Whole multiples only, so that every screen pixel is the same square of window pixels;
    // what is left over is black border.
    SDL_RenderSetLogicalSize(impl->renderer, kScreenWidth, kScreenHeight);
    SDL_RenderSetIntegerScale(impl->renderer, SDL_TRUE);

    impl->texture = Impl::createTexture(impl->renderer);
    if (!impl->texture)
        return fail("cannot draw in the window: ");

    SDL_ShowWindow(impl->window);
    impl->redraw();
    SDL_StartTextInput();
    return std::unique_ptr<SdlHost>(new SdlHost(std::move(impl)));
}

SdlHost::SdlHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The body runs before impl_ is destroyed, so text input stops while SDL is still running.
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

// Sleeps until one event or the timeout, then drains whatever else has queued up without waiting
// again.
void SdlHost::waitEvent() {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, kWaitTimeoutMs))
        impl_->handle(e);
    pump();
}

void SdlHost::present(const Framebuffer& fb, int bkcolor) {
    if (impl_->closed)
        return;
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

bool SdlHost::closed() const {
    return impl_->closed;
}

} // namespace platform
