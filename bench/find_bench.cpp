// Ctrl+F and Ctrl+G on the largest library: the element sought is the last of 32 768 and the
// search starts at the first, so that every type name is looked at. The floor of the search
// is one walk of the list that looks for the text in every name as it is stored, without
// minding case.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

#include "CLIB/records/element_search.h"
#include "bench/bench_host.h"
#include "bench/libraries.h"
#include "platform/devices/keyboard.h"
#include "platform/devices/mouse.h"
#include "platform/headless/headless_host.h"
#include "shell/commands.h"
#include "shell/editor.h"

namespace {

// The type name of the last element of bench::buildLibrary, typed in the other case.
constexpr std::string_view kLastName = "ELEMENT-00000032767";
constexpr std::string_view kLastNameTyped = "element-00000032767";

// Ctrl+F or Ctrl+G, the text and Enter, from the poll that reads the key to the next poll,
// whose repaint presents the element reached.
void askAndGo(benchmark::State& state, std::uint16_t key, std::string_view typed) {
    bench::BenchHost host;
    platform::setMousePresent(true);
    startEditor(host);
    felem = celem = bench::buildLibrary(bench::kFullLibrary).release();
    maxENum = std::int16_t(bench::kFullLibrary - 1);
    long reached = 0;
    for (auto _ : state) {
        state.PauseTiming();
        celem = felem;
        platform::pushKeystroke(key);
        for (char c : typed)
            platform::pushKeystroke(std::uint8_t(c));
        platform::pushKeystroke(platform::keys::Enter);
        state.ResumeTiming();
        getEvent(event);
        runCommand(event);
        getEvent(event);
        reached += celem->next == nullptr ? 1 : 0;
    }
    if (reached != long(state.iterations()))
        state.SkipWithError("the last element was not reached");
    runCommand(kEventExit);
    shutDownEditor();
    platform::clearKeyboard();
    platform::resetMouseInput();
}

void BM_find_command(benchmark::State& state) {
    askAndGo(state, platform::keys::CtrlF, kLastNameTyped);
}
BENCHMARK(BM_find_command)->Name("find_command/32768")->Unit(benchmark::kMicrosecond);

void BM_go_to_command(benchmark::State& state) {
    askAndGo(state, platform::keys::CtrlG, "32768");
}
BENCHMARK(BM_go_to_command)->Name("go_to_command/32768")->Unit(benchmark::kMicrosecond);

// The search alone, as Enter runs it.
void BM_find(benchmark::State& state) {
    ElementList list = bench::buildLibrary(bench::kFullLibrary);
    const std::string typed(kLastNameTyped);
    for (auto _ : state) {
        CElement* found = findElement(list.get(), list.get(), typed);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_find)->Name("find/32768")->Unit(benchmark::kMicrosecond);

void BM_find_floor(benchmark::State& state) {
    ElementList list = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        const CElement* found = nullptr;
        for (const CElement* e = list.get()->next; e != nullptr; e = e->next) {
            const std::string_view name(e->stringID, strnlen(e->stringID, sizeof e->stringID));
            if (name.find(kLastName) != std::string_view::npos) {
                found = e;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_find_floor)->Name("find_floor/32768")->Unit(benchmark::kMicrosecond);

} // namespace
