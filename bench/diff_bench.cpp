// symlib diff of two full libraries, the second with elements inserted and removed in the
// middle and every hundredth changed, against the floor of reading the two files it
// compares: pairing the elements must cost no more than a small multiple of the reading.

#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>
#include <vector>

#include "CLIB/format/library_codec.h"
#include "bench/libraries.h"
#include "symlib/commands/commands.h"

namespace {

// The two libraries, their elements in order; `b` is `a` with 50 elements removed from
// one stretch of the middle, 50 inserted in another, and every hundredth element taller.
struct Pair {
    ElementList listA = bench::buildLibrary(bench::kFullLibrary);
    ElementList listB = bench::buildLibrary(bench::kFullLibrary);
    ElementList inserted = bench::buildLibrary(50);
    std::vector<CElement*> a, b;
    std::vector<std::uint8_t> fileA, fileB;

    Pair() {
        for (CElement* e = listA.get(); e != nullptr; e = e->next)
            a.push_back(e);
        std::vector<CElement*> fresh;
        for (CElement* e = inserted.get(); e != nullptr; e = e->next) {
            e->stringID[0] = 'N';
            fresh.push_back(e);
        }
        int index = 0;
        for (CElement* e = listB.get(); e != nullptr; e = e->next, ++index) {
            if (index >= 10000 && index < 10050)
                continue;
            if (index % 100 == 0)
                e->eHight += 1;
            b.push_back(e);
            if (index == 20000)
                b.insert(b.end(), fresh.begin(), fresh.end());
        }
        fileA = encodeElements(a);
        fileB = encodeElements(b);
    }
};

const Pair& pair() {
    static const Pair p;
    return p;
}

// Standard output that takes everything and keeps nothing.
struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_Diff(benchmark::State& state) {
    const Pair& p = pair();
    Discard discard;
    std::ostream out(&discard);
    for (auto _ : state) {
        const bool differ = symlib::reportDifferences(p.a, p.b, out);
        benchmark::DoNotOptimize(differ);
    }
}

// What diff reads before it compares: the two files parsed into lists.
void BM_DiffFloor(benchmark::State& state) {
    const Pair& p = pair();
    for (auto _ : state) {
        LibraryParse a = parseLibrary(p.fileA), b = parseLibrary(p.fileB);
        benchmark::DoNotOptimize(a.list.get());
        benchmark::DoNotOptimize(b.list.get());
    }
}

BENCHMARK(BM_Diff)->Name("diff/full")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiffFloor)->Name("diff_floor/read_both")->Unit(benchmark::kMillisecond);

} // namespace
