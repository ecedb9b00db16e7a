// The full library through the code Load and Save use, against the plain system calls that
// move the same bytes. The files live in a private temporary directory.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "CLIB/format/library_codec.h"
#include "CLIB/format/library_load.h"
#include "bench/libraries.h"
#include "platform/files/safe_file.h"

namespace {

// The directory and the files the benchmarks share, removed at exit.
struct Workspace {
    std::filesystem::path dir;
    std::string library;    // the full library, written once
    std::string saved;      // what save_library replaces, as the editor saves over a file
    std::string floorFile;  // what durable_write_floor replaces
    std::string floorFresh; // the new file beside it that the floor writes first
    std::vector<std::uint8_t> bytes;
    std::size_t listBytes = 0; // the memory the loaded list occupies

    Workspace() {
        std::string pattern = (std::filesystem::temp_directory_path() / "symed-bench.XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        library = (dir / "full.lib").string();
        saved = (dir / "saved.lib").string();
        floorFile = (dir / "floor.lib").string();
        floorFresh = (dir / "floor.lib.new").string();
        bytes =
            encodeLibrary(bench::kFullLibrary - 1, bench::buildLibrary(bench::kFullLibrary).get());
        listBytes = ::listBytes(bench::kFullLibrary,
                                std::size_t(bench::kFullLibrary) * bench::kPinsPerElement);
        if (bytes.size() != bench::fileSize(bench::kFullLibrary) ||
            !writeFileAtomically(library, bytes, false).ok() ||
            !writeFileAtomically(saved, bytes, false).ok() ||
            !writeFileAtomically(floorFile, bytes, false).ok())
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

// As LoadFromFile: the file read in pieces and parsed as they come into a new list, and
// the list held before (the previous load's) freed.
void BM_load_library(benchmark::State& state) {
    Workspace& w = workspace();
    ElementList held = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        LibraryLoad loaded = loadLibraryFile(w.library);
        if (!loaded.parse.list || loaded.parse.count != bench::kFullLibrary - 1) {
            state.SkipWithError(loaded.reason.c_str());
            break;
        }
        held = std::move(loaded.parse.list);
        benchmark::DoNotOptimize(held.get());
    }
    countBytes(state);
}
BENCHMARK(BM_load_library)->Name("load_library")->Unit(benchmark::kMillisecond);

// The three parts of a load on their own, to show where its time goes: the file read
// into memory, the parse that builds the new list, and the freeing of the old one.
void BM_load_read_file(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        FileContents file = readWholeFile(w.library, library_format::kMaxFileBytes);
        benchmark::DoNotOptimize(file.bytes.data());
    }
}
BENCHMARK(BM_load_read_file)->Name("load_parts/read_file")->Unit(benchmark::kMillisecond);

void BM_load_parse(benchmark::State& state) {
    Workspace& w = workspace();
    ElementList held = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        LibraryParse parsed = parseLibrary(w.bytes);
        state.PauseTiming();
        held = std::move(parsed.list);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_load_parse)->Name("load_parts/parse")->Unit(benchmark::kMillisecond);

void BM_load_free_list(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        ElementList held = std::move(parseLibrary(w.bytes).list);
        state.ResumeTiming();
        held.reset();
        benchmark::ClobberMemory();
    }
}
// A fixed count: with the free now far quicker than the parse it waits for, the library
// would otherwise run it until the measured part alone reached its minimum time.
BENCHMARK(BM_load_free_list)
    ->Name("load_parts/free_list")
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

// As SaveToFile: encoded a piece at a time into a new file beside the target, synced,
// renamed over it and the directory synced, every step the editor takes.
void BM_save_library(benchmark::State& state) {
    Workspace& w = workspace();
    ElementList list = bench::buildLibrary(bench::kFullLibrary);
    for (auto _ : state) {
        FileResult result = writeFileAtomically(w.saved, [&list](const ByteSink& sink) {
            return encodeLibrary(bench::kFullLibrary - 1, list.get(), sink) ? std::string()
                                                                            : "not written";
        });
        if (!result.ok()) {
            state.SkipWithError(result.reason.c_str());
            break;
        }
    }
    countBytes(state);
}
BENCHMARK(BM_save_library)->Name("save_library")->Unit(benchmark::kMillisecond);

// The two parts of a save on their own, to show where its time goes: the encoding, its
// pieces handed to a sink that keeps nothing, and the durable write of bytes already made.
void BM_save_encode(benchmark::State& state) {
    ElementList list = bench::buildLibrary(bench::kFullLibrary);
    std::size_t bytes = 0;
    const ByteSink count = [&bytes](std::span<const std::uint8_t> piece) {
        bytes += piece.size();
        benchmark::DoNotOptimize(piece.data());
        return true;
    };
    for (auto _ : state)
        if (!encodeLibrary(bench::kFullLibrary - 1, list.get(), count)) {
            state.SkipWithError("not encoded");
            break;
        }
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_save_encode)->Name("save_parts/encode")->Unit(benchmark::kMillisecond);

void BM_save_write(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state)
        if (!writeFileAtomically(w.saved, w.bytes).ok()) {
            state.SkipWithError("not written");
            break;
        }
}
BENCHMARK(BM_save_write)->Name("save_parts/write")->Unit(benchmark::kMillisecond);

// The whole file in one read into `buffer`, which has its size.
bool readOnce(const std::string& path, std::vector<std::uint8_t>& buffer) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return got == ssize_t(buffer.size());
}

// The floor of a load: the file's bytes in one read into memory that is already there.
void BM_read_floor(benchmark::State& state) {
    Workspace& w = workspace();
    std::vector<std::uint8_t> buffer(w.bytes.size());
    for (auto _ : state) {
        if (!readOnce(w.library, buffer)) {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    countBytes(state);
}
BENCHMARK(BM_read_floor)->Name("read_floor")->Unit(benchmark::kMillisecond);

// The floor of building the list: that read, and one write of as many bytes as the loaded
// list occupies, into memory that is already there. No list of records can be made with
// less work.
void BM_build_floor(benchmark::State& state) {
    Workspace& w = workspace();
    std::vector<std::uint8_t> buffer(w.bytes.size());
    std::vector<std::uint8_t> records(w.listBytes);
    std::uint8_t value = 0;
    for (auto _ : state) {
        if (!readOnce(w.library, buffer)) {
            state.SkipWithError("short read");
            break;
        }
        std::memset(records.data(), ++value, records.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    countBytes(state);
}
BENCHMARK(BM_build_floor)->Name("build_floor")->Unit(benchmark::kMillisecond);

// The floor of a save: the bytes, already encoded, in one write to a new file beside the
// target, its fsync, the rename over the target and the directory's fsync: what any save
// that can never leave a half-written file must do.
void BM_durable_write_floor(benchmark::State& state) {
    Workspace& w = workspace();
    const std::string dir = w.dir.string();
    for (auto _ : state) {
        int fd = ::open(w.floorFresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ssize_t done = ::write(fd, w.bytes.data(), w.bytes.size());
        bool ok = done == ssize_t(w.bytes.size()) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(w.floorFresh.c_str(), w.floorFile.c_str()) == 0;
        int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ok = ok && ::fsync(dirFd) == 0;
        ::close(dirFd);
        if (!ok) {
            state.SkipWithError("the durable write failed");
            break;
        }
    }
    countBytes(state);
}
BENCHMARK(BM_durable_write_floor)->Name("durable_write_floor")->Unit(benchmark::kMillisecond);

} // namespace
