// The KiCad export of the full library, once with every type name equal and once with all
// of them distinct: making equal names unique must cost no more than a step per element,
// so the two take about as long.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/libraries.h"
#include "symlib/outputs/kicad_export.h"

namespace {

// The full library, its elements in order, freed at exit.
struct Library {
    ElementList list;
    std::vector<CElement*> elements;

    explicit Library(bool sameNames) : list(bench::buildLibrary(bench::kFullLibrary)) {
        for (CElement* e = list.get(); e != nullptr; e = e->next) {
            if (sameNames)
                std::strcpy(e->stringID, "SAME");
            elements.push_back(e);
        }
    }
};

void exportLibrary(benchmark::State& state, bool sameNames) {
    static const Library same(true), distinct(false);
    const Library& library = sameNames ? same : distinct;
    for (auto _ : state) {
        std::string text = symlib::kicadLibrary(library.elements);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
}

void BM_SameNames(benchmark::State& state) {
    exportLibrary(state, true);
}
void BM_DistinctNames(benchmark::State& state) {
    exportLibrary(state, false);
}

BENCHMARK(BM_SameNames)->Name("kicad_export/same_names")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctNames)->Name("kicad_export/distinct_names")->Unit(benchmark::kMillisecond);

} // namespace
