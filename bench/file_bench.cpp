// The full library through the code Load and Save use, against one plain system call that
// moves the same bytes. The files live in a private temporary directory.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "CLIB/library_codec.h"
#include "CLIB/safe_file.h"
#include "bench/libraries.h"

namespace {

// The bound LoadFromFile reads a library file with.
constexpr std::size_t kMaxLibraryBytes = 64u << 20;

// The directory and the files the benchmarks share, removed at exit.
struct Workspace {
    std::filesystem::path dir;
    std::string library; // the full library, written once
    std::string saved;   // what save_library and write_floor write
    std::vector<std::uint8_t> bytes;

    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "symed-bench.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        library = (dir / "full.lib").string();
        saved = (dir / "saved.lib").string();
        CElement* list = bench::buildLibrary(bench::kFullLibrary);
        bytes = encodeLibrary(bench::kFullLibrary - 1, list);
        deleteEInfo(list);
        if (bytes.size() != bench::fileSize(bench::kFullLibrary) ||
            writeFileAtomically(library, bytes, false).error != FileError::None)
            std::abort();
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(workspace().bytes.size()));
}

// As LoadFromFile: the whole file read, parsed into a new list, and the list held before
// (the previous load's) freed.
void BM_load_library(benchmark::State& state) {
    Workspace& w = workspace();
    CElement* held = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        FileContents file = readWholeFile(w.library, kMaxLibraryBytes);
        LibraryParse parsed = parseLibrary(file.bytes);
        if (parsed.first == nullptr) {
            state.SkipWithError(parsed.fault.c_str());
            break;
        }
        deleteEInfo(held);
        held = parsed.first;
    }
    deleteEInfo(held);
    countBytes(state);
}
BENCHMARK(BM_load_library)->Name("load_library")->Unit(benchmark::kMillisecond);

// The three parts of a load on their own, to show where its time goes: the file read
// into memory, the parse that builds the new list, and the freeing of the old one.
void BM_load_read_file(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        FileContents file = readWholeFile(w.library, kMaxLibraryBytes);
        benchmark::DoNotOptimize(file.bytes.data());
    }
}
BENCHMARK(BM_load_read_file)->Name("load_parts/read_file")->Unit(benchmark::kMillisecond);

void BM_load_parse(benchmark::State& state) {
    Workspace& w = workspace();
    CElement* held = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        LibraryParse parsed = parseLibrary(w.bytes);
        state.PauseTiming();
        deleteEInfo(held);
        held = parsed.first;
        state.ResumeTiming();
    }
    deleteEInfo(held);
}
BENCHMARK(BM_load_parse)->Name("load_parts/parse")->Unit(benchmark::kMillisecond);

void BM_load_free_list(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        CElement* held = parseLibrary(w.bytes).first;
        state.ResumeTiming();
        deleteEInfo(held);
    }
}
BENCHMARK(BM_load_free_list)->Name("load_parts/free_list")->Unit(benchmark::kMillisecond);

// As SaveToFile, but without the fsync: encoded, written to a new file beside the target
// and renamed over it.
void BM_save_library(benchmark::State& state) {
    Workspace& w = workspace();
    CElement* list = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        FileResult result =
            writeFileAtomically(w.saved, encodeLibrary(bench::kFullLibrary - 1, list), false);
        if (result.error != FileError::None) {
            state.SkipWithError(result.reason.c_str());
            break;
        }
    }
    deleteEInfo(list);
    countBytes(state);
}
BENCHMARK(BM_save_library)->Name("save_library")->Unit(benchmark::kMillisecond);

// The floor of a load: the file's bytes in one read into memory that is already there.
void BM_read_floor(benchmark::State& state) {
    Workspace& w = workspace();
    std::vector<std::uint8_t> buffer(w.bytes.size());
    for (auto _ : state) {
        int fd = ::open(w.library.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        ::close(fd);
        if (got != ssize_t(buffer.size())) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    countBytes(state);
}
BENCHMARK(BM_read_floor)->Name("read_floor")->Unit(benchmark::kMillisecond);

// The floor of a save: the bytes, already encoded, in one write over the file, as a plain
// open for writing truncates it.
void BM_write_floor(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        int fd = ::open(w.saved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ssize_t done = ::write(fd, w.bytes.data(), w.bytes.size());
        ::close(fd);
        if (done != ssize_t(w.bytes.size())) {
            state.SkipWithError("short write");
            break;
        }
    }
    countBytes(state);
}
BENCHMARK(BM_write_floor)->Name("write_floor")->Unit(benchmark::kMillisecond);

} // namespace
