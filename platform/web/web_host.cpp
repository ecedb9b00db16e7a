#include "platform/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/encode/frame_convert.h"
#include "platform/web/web_files.h"
#include "platform/web/web_keymap.h"

// The page's side of the host. The program runs on the browser's one thread: its event
// handlers run only while the program waits (symed_wait_for_event has returned to the
// browser), so they feed the keyboard and mouse directly and wake the wait.

// clang-format off
EM_ASYNC_JS(void, symed_wait_for_event, (), {
    /* For the page's tests: every event so far has been taken, and how many waits began. */
    Module.symedIdle = true;
    Module.symedWaits = (Module.symedWaits || 0) + 1;
    await new Promise(wake => { Module.symedWake = wake; });
});

EM_JS(void, symed_wake, (), {
    Module.symedIdle = false;
    const wake = Module.symedWake;
    Module.symedWake = null;
    if (wake) wake();
});

// Rows `first`..`last` of the frame at `rgba` onto the canvas, through one image kept for the
// page's life: nothing is allocated a frame, and only the rows that changed are copied and
// painted.
EM_JS(void, symed_put_frame, (const std::uint8_t* rgba, int width, int height, int first,
                              int last), {
    if (!Module.symedImage) {
        Module.symedImage = new ImageData(width, height);
        Module.symedContext = Module.canvas.getContext("2d");
    }
    const image = Module.symedImage;
    const from = first * width * 4, to = (last + 1) * width * 4;
    image.data.set(HEAPU8.subarray(rgba + from, rgba + to), from);
    Module.symedContext.putImageData(image, 0, 0, 0, first, width, last - first + 1);
});

// The canvas at the largest whole number of device pixels a screen pixel that the room the
// page leaves it allows, in whichever of the page's arrangements (Module.symedArrange) gives
// the most (the first of equals); below one CSS pixel a pixel only on a page narrower than the
// screen. It is placed on whole device pixels, so that each of its pixels starts where the
// browser paints it and an event maps to the pixel under it (at a fractional offset the
// browser paints from the device pixel it rounds to, and events would land one row off).
// Fitted again when the window, its device pixel ratio or what lies beside the canvas changes.
EM_JS(void, symed_init_canvas, (int width, int height), {
    const canvas = Module.canvas;
    /* The distance from `at` to the nearest place that is a whole number both of CSS pixels
       and of device pixels (every other one at a ratio of 1.5), or failing that of device
       pixels. */
    const toWhole = (at, ratio) => {
        let best = Math.round(at * ratio) / ratio - at;
        let whole = null;
        for (let q = Math.round(at) - 4; q <= Math.round(at) + 4; q++)
            if (Math.abs(q * ratio - Math.round(q * ratio)) < 1e-6 &&
                (whole === null || Math.abs(q - at) < Math.abs(whole))) whole = q - at;
        return whole !== null && Math.abs(whole) <= 2 ? whole : best;
    };
    const arrangements = Module.symedArrangements || [""];
    const roomIn = arrangement => Module.symedArrange ? Module.symedArrange(arrangement)
        : {width: document.documentElement.clientWidth - 2 * canvas.offsetLeft,
           height: window.innerHeight - canvas.getBoundingClientRect().top - window.scrollY};
    const fit = () => {
        const ratio = window.devicePixelRatio || 1;
        canvas.style.position = "relative";
        canvas.style.left = canvas.style.top = "0px";
        canvas.style.width = canvas.style.height = "0px";
        /* Device pixels a pixel in each arrangement; the first of the most wins. */
        let best = null;
        for (const arrangement of arrangements) {
            const room = roomIn(arrangement);
            const device = Math.floor(Math.min(room.width * ratio / width,
                                               room.height * ratio / height) + 1e-6);
            if (!best || device > best.device) best = {arrangement, room, device};
        }
        const room = roomIn(best.arrangement);
        /* Narrower than the screen (a phone): smaller than 1x, as wide as there is room, and
           smoothed, since whole pixels cannot be kept. */
        const narrow = room.width < width;
        const scale = narrow ? Math.max(room.width, 1) / width
            : Math.max(best.device, 1) / ratio;
        canvas.style.width = width * scale + "px";
        canvas.style.height = height * scale + "px";
        canvas.style.imageRendering = narrow ? "auto" : "";
        const box = canvas.getBoundingClientRect();
        /* Moved by less than a pixel without moving what is around it. */
        canvas.style.left = toWhole(box.left + window.scrollX, ratio) + "px";
        canvas.style.top = toWhole(box.top + window.scrollY, ratio) + "px";
    };
    fit();
    window.addEventListener("resize", fit);
    /* A new device pixel ratio (the window moved to another screen) need not resize it. */
    const watchRatio = () => matchMedia("(resolution: " + window.devicePixelRatio + "dppx)")
        .addEventListener("change", () => { fit(); watchRatio(); }, {once: true});
    watchRatio();
    /* What shares the room with the canvas: its neighbours, and the page's parts beside it. */
    const around = new ResizeObserver(fit);
    for (const e of canvas.parentElement.children) if (e !== canvas) around.observe(e);
    const page = canvas.parentElement.parentElement;
    if (page && page !== document.documentElement)
        for (const e of page.children) if (e !== canvas.parentElement) around.observe(e);
});

// The key belongs to a page control rather than to the editor: everything while one of the
// page's dialogs is up or a text field of the page has the focus, Enter and Space on a
// focused button or link (which they press).
EM_JS(int, symed_key_is_pages, (const char* key), {
    if (document.querySelector("dialog[open]")) return 1;
    const focused = document.activeElement;
    if (!focused || focused === document.body || focused === Module.canvas) return 0;
    /* The page's input for a touch screen's keyboard types for the editor. */
    if (focused.dataset.symedTyping !== undefined) return 0;
    if (focused.isContentEditable || /^(INPUT|SELECT|TEXTAREA)$/.test(focused.tagName)) return 1;
    const pressed = UTF8ToString(key);
    return (pressed === "Enter" || pressed === " ") ? 1 : 0;
});

// A press on the canvas gives it the keyboard focus, as a click on any control would (the
// press itself is the program's, so the browser does not do it).
EM_JS(void, symed_focus_canvas, (), {
    if (document.activeElement !== Module.canvas) Module.canvas.focus({preventScroll: true});
});

EM_JS(int, symed_canvas_x, (int clientX, int width), {
    const box = Module.canvas.getBoundingClientRect();
    return Math.floor((clientX - box.left) * width / box.width);
});

EM_JS(int, symed_canvas_y, (int clientY, int height), {
    const box = Module.canvas.getBoundingClientRect();
    return Math.floor((clientY - box.top) * height / box.height);
});

// The browser's own question before the page is closed or reloaded, asked only while there is
// unsaved work.
EM_JS(void, symed_unsaved_work, (int unsaved), {
    Module.symedUnsaved = unsaved !== 0;
    if (Module.symedAsksBeforeUnload) return;
    Module.symedAsksBeforeUnload = true;
    window.addEventListener("beforeunload", event => {
        if (!Module.symedUnsaved) return;
        event.preventDefault();
        event.returnValue = "";
    });
});

EM_JS(void, symed_text_wanted, (int wanted), {
    if (Module.symedTextWanted) Module.symedTextWanted(wanted !== 0);
});

// Told on every command; the page is touched only when the title changed.
EM_JS(void, symed_set_title, (const char* title), {
    const text = UTF8ToString(title);
    if (document.title === text) return;
    document.title = text;
    const heading = document.getElementById("title");
    if (heading) heading.textContent = text;
});

EM_JS(void, symed_texts_drawn, (const char* texts), {
    if (Module.symedSpoken) Module.symedSpoken(UTF8ToString(texts));
});

EM_JS(void, symed_show_pointer, (int shown), {
    Module.canvas.style.cursor = shown ? "default" : "none";
});
// The browser's copy and paste while the screen has the focus, and no dialog of the page's
// is up: each presses the program's Ctrl key of it, a paste handing over its text first.
EM_JS(void, symed_listen_clipboard, (), {
    if (Module.symedClipboardListening) return;
    Module.symedClipboardListening = true;
    const screenHasIt = () => document.activeElement === Module.canvas &&
                              !document.querySelector("dialog[open]");
    document.addEventListener("copy", e => {
        if (!screenHasIt()) return;
        e.preventDefault();
        _symed_web_press_ctrl(67); /* C */
    });
    document.addEventListener("paste", e => {
        if (!screenHasIt()) return;
        e.preventDefault();
        Module.symedPasted = e.clipboardData ? e.clipboardData.getData("text/plain") : "";
        _symed_web_press_ctrl(86); /* V */
    });
    Module.symedPressCtrl = letter => _symed_web_press_ctrl(letter.charCodeAt(0));
});

// The copy comes from the program a moment after the copy event: the browser's own clipboard
// call writes it, as the page may just after the user's key.
EM_JS(int, symed_put_clipboard, (const char* text), {
    Module.symedCopied = UTF8ToString(text);
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(Module.symedCopied).catch(() => {
        if (Module.symedReport) Module.symedReport("copyFailed", {});
    });
    return 1;
});

// The text of the last paste as UTF-8: its size first, then its bytes into the program's.
EM_JS(int, symed_pasted_size, (), {
    Module.symedPastedBytes = new TextEncoder().encode(Module.symedPasted || "");
    return Module.symedPastedBytes.length;
});
EM_JS(void, symed_pasted_bytes, (char* to), {
    HEAPU8.set(Module.symedPastedBytes, to);
    Module.symedPastedBytes = null;
});
// clang-format on

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";

struct ButtonRow {
    unsigned short browserButton;
    int bit;
};
// MouseEvent.button numbers the middle button 1 and the right one 2; the mouse driver's bits
// are 1 left, 2 right, 4 middle.
constexpr ButtonRow kButtons[] = {{0, kLeftButton}, {1, kMiddleButton}, {2, kRightButton}};

int buttonBit(unsigned short browserButton) {
    for (const ButtonRow& row : kButtons)
        if (row.browserButton == browserButton)
            return row.bit;
    return 0;
}

} // namespace

struct WebHost::Impl {
    bool fresh = false; // events came since the last pump
    int buttons = 0;
    int cursorShown = -1; // unknown until the first showCursor
    web::BrowserKeys keys;
    std::vector<std::uint32_t> rgba =
        std::vector<std::uint32_t>(std::size_t(kScreenWidth) * kScreenHeight);
    // The colour indices and background of the frame on the canvas, to find the rows the next
    // frame changes; none before the first.
    std::vector<std::uint8_t> shown;
    int shownBackground = -1;

    void arrived() {
        fresh = true;
        symed_wake();
    }

    // Where the event is over the screen, in its 640 x 480 whatever the scale; past its edges
    // off the canvas.
    static int screenX(const EmscriptenMouseEvent* e) {
        return symed_canvas_x(int(e->clientX), kScreenWidth);
    }
    static int screenY(const EmscriptenMouseEvent* e) {
        return symed_canvas_y(int(e->clientY), kScreenHeight);
    }

    void buttonsChanged(const EmscriptenMouseEvent* e, int buttonsNow) {
        buttons = buttonsNow;
        mouseButtonsChanged(buttons, screenX(e), screenY(e));
        arrived();
    }

    static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
        if (e->metaKey || symed_key_is_pages(e->key))
            return EM_FALSE; // the system's and the browser's own shortcuts, the page's controls
        return static_cast<Impl*>(self)->keyEvent(e, &web::BrowserKeys::keyDown);
    }

    static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void* self) {
        return static_cast<Impl*>(self)->keyEvent(e, &web::BrowserKeys::keyUp);
    }

    // A key pressed or let go, through `take`: its keystrokes into the keyboard's buffer;
    // whether the page keeps the event from the browser.
    EM_BOOL keyEvent(const EmscriptenKeyboardEvent* e,
                     web::BrowserKeyResult (web::BrowserKeys::*take)(const web::BrowserKey&)) {
        web::BrowserKeyResult result =
            (keys.*take)({e->code, e->key, bool(e->shiftKey), bool(e->ctrlKey), bool(e->altKey)});
        for (std::size_t i = 0; i < result.keystrokes.size(); ++i)
            pushKeystroke(result.keystrokes[i], i == 0 ? result.shiftFlags : 0);
        if (!result.keystrokes.empty())
            arrived();
        return result.handled ? EM_TRUE : EM_FALSE;
    }

    // Presses count on the canvas only; moves and releases anywhere on the page while a
    // button is held, as a window keeps the mouse it was pressed in, running past its edges.
    static EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void* self) {
        auto* impl = static_cast<Impl*>(self);
        int bit = buttonBit(e->button);
        if (bit == 0)
            return EM_FALSE;
        symed_focus_canvas();
        impl->buttonsChanged(e, impl->buttons | bit);
        return EM_TRUE;
    }

    static EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void* self) {
        auto* impl = static_cast<Impl*>(self);
        int bit = buttonBit(e->button);
        if (bit == 0 || (impl->buttons & bit) == 0)
            return EM_FALSE;
        impl->buttonsChanged(e, impl->buttons & ~bit);
        return EM_TRUE;
    }

    static EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void* self) {
        auto* impl = static_cast<Impl*>(self);
        int x = screenX(e), y = screenY(e);
        bool over = x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
        if (!over && impl->buttons == 0)
            return EM_FALSE;
        mouseMoved(x, y);
        impl->arrived();
        return EM_FALSE;
    }

    void listen(bool on) {
        void* self = on ? this : nullptr;
        const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
        emscripten_set_keydown_callback(doc, self, EM_TRUE, on ? &onKeyDown : nullptr);
        emscripten_set_keyup_callback(doc, self, EM_TRUE, on ? &onKeyUp : nullptr);
        emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, on ? &onMouseDown : nullptr);
        emscripten_set_mouseup_callback(doc, self, EM_TRUE, on ? &onMouseUp : nullptr);
        emscripten_set_mousemove_callback(doc, self, EM_TRUE, on ? &onMouseMove : nullptr);
    }
};

namespace {
WebHost::Impl* gListening = nullptr; // the host the page's clipboard and controls press keys in
} // namespace

WebHost::WebHost() : impl_(std::make_unique<Impl>()) {
    setMousePresent(true);
    emscripten_set_canvas_element_size(kCanvas, kScreenWidth, kScreenHeight);
    symed_init_canvas(kScreenWidth, kScreenHeight);
    impl_->listen(true);
    gListening = impl_.get();
    symed_listen_clipboard();
    keepDrawnTexts(true);
}

WebHost::~WebHost() {
    keepDrawnTexts(false);
    impl_->listen(false);
    if (gListening == impl_.get())
        gListening = nullptr;
    if (attachedHost() == this)
        attachHost(nullptr);
}

bool WebHost::pump() {
    bool any = impl_->fresh;
    impl_->fresh = false;
    return any;
}

void WebHost::waitEvent() {
    if (!impl_->fresh)
        symed_wait_for_event();
    pump();
}

void WebHost::present(const Framebuffer& fb, int bkcolor) {
    Impl& impl = *impl_;
    int first = 0, last = kScreenHeight - 1;
    const bool screen = fb.minX() == 0 && fb.minY() == 0 && fb.width() == kScreenWidth &&
                        fb.height() == kScreenHeight;
    const std::span<const std::uint8_t> pixels = fb.pixels();
    if (screen && bkcolor == impl.shownBackground && impl.shown.size() == pixels.size()) {
        const auto row = [&](int y) {
            return std::memcmp(pixels.data() + std::size_t(y) * kScreenWidth,
                               impl.shown.data() + std::size_t(y) * kScreenWidth,
                               kScreenWidth) != 0;
        };
        while (first <= last && !row(first))
            ++first;
        if (first > last)
            return; // the canvas shows this frame already
        while (!row(last))
            --last;
    }
    if (screen) {
        const std::size_t from = std::size_t(first) * kScreenWidth;
        const std::size_t to = std::size_t(last + 1) * kScreenWidth;
        impl.shown.resize(pixels.size());
        std::memcpy(impl.shown.data() + from, pixels.data() + from, to - from);
        impl.shownBackground = bkcolor;
    } else {
        impl.shown.clear();
    }
    convertFrameRgba(fb, bkcolor, impl.rgba, first, last);
    symed_put_frame(reinterpret_cast<const std::uint8_t*>(impl.rgba.data()), kScreenWidth,
                    kScreenHeight, first, last);
}

void WebHost::showCursor(bool shown) {
    if (impl_->cursorShown == int(shown))
        return;
    impl_->cursorShown = int(shown);
    symed_show_pointer(shown);
}

bool WebHost::fileNamed(const std::string& path) {
    if (!web::isFolderName(path))
        return false;
    web::refreshLibraryFolder();
    return true;
}

bool WebHost::fileSaved(const std::string& path) {
    // Offered whatever the storage does: the download is the copy the user always has.
    const bool stored = web::storeFile(path);
    const bool offered = web::offerDownload(path);
    return stored || offered;
}

void WebHost::unsavedWork(bool unsaved) {
    symed_unsaved_work(unsaved ? 1 : 0);
}

void WebHost::textWanted(bool wanted) {
    symed_text_wanted(wanted ? 1 : 0);
}

bool WebHost::setClipboardText(const std::string& textUtf8) {
    return symed_put_clipboard(textUtf8.c_str()) != 0;
}

std::string WebHost::clipboardText() {
    std::string pasted(std::size_t(symed_pasted_size()), '\0');
    symed_pasted_bytes(pasted.data());
    return pasted;
}

void WebHost::setTitle(const std::string& titleUtf8) {
    symed_set_title(titleUtf8.c_str());
}

void WebHost::textsDrawn(const std::string& utf8) {
    symed_texts_drawn(utf8.c_str());
}

} // namespace platform

// Ctrl with the letter key `letter` ('A'..'Z'), as the keyboard gives it, for the page's
// clipboard events and controls.
extern "C" EMSCRIPTEN_KEEPALIVE void symed_web_press_ctrl(int letter) {
    if (letter < 'A' || letter > 'Z' || platform::gListening == nullptr)
        return;
    const SDL_Scancode code = SDL_Scancode(SDL_SCANCODE_A + (letter - 'A'));
    const std::uint16_t keystroke =
        platform::biosKeystroke(platform::pc_keyboard::pcKey(code).scan, platform::Modifier::Ctrl);
    platform::pushKeystroke(keystroke, platform::shift_flags::Ctrl);
    platform::gListening->arrived();
}
