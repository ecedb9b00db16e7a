// What the user waits for on screen: the repaint of a pass, the frame turned into the
// window's pixels, and a keystroke from the poll to the frame that shows its result. The
// floors are one fill of the whole framebuffer and one copy of the window's pixels.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "CLIB/dialogs/info_panel.h"
#include "IO/keyboard_mouse.h"
#include "bench/bench_host.h"
#include "bench/libraries.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/draw/graphics.h"
#include "platform/encode/frame_convert.h"
#include "platform/headless/headless_host.h"
#include "screen/buttons.h"
#include "screen/symbol_view.h"
#include "shell/commands.h"
#include "shell/editor.h"

namespace {

constexpr int kBackground = 9; // light blue, as the editor sets it at start-up
constexpr int kSmallLibrary = 1000;

void startGraphics() {
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");
    setbkcolor(kBackground);
}

// The editor from its own start-up to the first element shown, with the library already in
// memory; the exit command frees it all again.
struct EditorSession {
    bench::BenchHost host;

    explicit EditorSession(int elements) {
        platform::setMousePresent(true);
        startEditor(host);
        felem = celem = bench::buildLibrary(elements).release();
        maxENum = std::int16_t(elements - 1);
        update = TRUE;
        getEvent(event); // the first repaint, and the frame presented
    }
    ~EditorSession() {
        runCommand(kEventExit);
        shutDownEditor();
        platform::clearKeyboard();
        platform::resetMouseInput();
    }
};

void BM_repaint(benchmark::State& state) {
    startGraphics();
    ElementList list = bench::buildLibrary(1);
    CElement* e = list.get();
    CEInfoDialog panel;
    DELTA = std::int16_t(state.range(0));
    for (auto _ : state) {
        panel.show(e);
        drawElement(e);
        benchmark::DoNotOptimize(platform::activeFramebuffer().pixels().data());
        benchmark::ClobberMemory();
    }
    DELTA = 10;
}
BENCHMARK(BM_repaint)->Name("repaint")->Arg(10)->Arg(1);

void BM_clear_floor(benchmark::State& state) {
    startGraphics();
    for (auto _ : state) {
        cleardevice();
        benchmark::DoNotOptimize(platform::activeFramebuffer().pixels().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_clear_floor)->Name("clear_floor");

// The editor's screen with an element shown, turned into the window's pixels by the
// function the window's host presents with.
void BM_frame_convert(benchmark::State& state) {
    startGraphics();
    ElementList list = bench::buildLibrary(1);
    CEInfoDialog panel;
    panel.show(list.get());
    drawElement(list.get());
    std::vector<std::uint32_t> window(std::size_t(platform::kScreenWidth) *
                                      platform::kScreenHeight);
    for (auto _ : state) {
        platform::convertFrame(platform::activeFramebuffer(), kBackground, window);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_frame_convert)->Name("frame_convert")->Unit(benchmark::kMicrosecond);

// The floor of the conversion: as many bytes as it writes, copied once.
void BM_copy_floor(benchmark::State& state) {
    const std::size_t pixels = std::size_t(platform::kScreenWidth) * platform::kScreenHeight;
    std::vector<std::uint32_t> from(pixels, 0xFF5555FFu), to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), pixels * sizeof to[0]);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_floor)->Name("copy_floor")->Unit(benchmark::kMicrosecond);

// Right arrow: the poll that reads it, the command that moves to the next element and the
// next poll, whose repaint leaves the frame ready and presented. At the last element the
// walk starts again from the first, outside the timing, so no message box comes up.
void keyToFrame(benchmark::State& state, int elements) {
    EditorSession editor(elements);
    const long framesBefore = editor.host.framesPresented();
    long moves = 0;
    for (auto _ : state) {
        if (celem->next == nullptr) {
            state.PauseTiming();
            celem = felem;
            state.ResumeTiming();
        }
        editor.host.press(platform::keys::Right);
        getEvent(event);
        runCommand(event);
        getEvent(event);
        ++moves;
    }
    benchmark::DoNotOptimize(editor.host.window().data());
    // Each keystroke must have produced exactly one frame and left the editor idle again.
    if (editor.host.framesPresented() - framesBefore != moves || event != kEventNoButton)
        state.SkipWithError("a keystroke did not end in one presented frame");
    state.counters["elements"] = elements;
}

void BM_key_to_frame(benchmark::State& state) {
    keyToFrame(state, kSmallLibrary);
}
BENCHMARK(BM_key_to_frame)->Name("key_to_frame")->Unit(benchmark::kMicrosecond);

// The same on the largest library: the keystroke must cost the same.
void BM_key_to_frame_full(benchmark::State& state) {
    keyToFrame(state, bench::kFullLibrary);
}
BENCHMARK(BM_key_to_frame_full)->Name("key_to_frame_full")->Unit(benchmark::kMicrosecond);

} // namespace
