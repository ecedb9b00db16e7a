// symlib's render of 1 000 full elements to PNG files in a fresh folder, made durable as
// symlib makes them, against writing 1 000 files of the same sizes with the same
// durability: one sync of the file system and one of the folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CLIB/format/library_codec.h"
#include "bench/libraries.h"
#include "platform/files/safe_file.h"
#include "symlib/commands/commands.h"

namespace {

constexpr int kPictures = 1000;

// The library, the sizes of its pictures, and a count that gives each run a fresh folder.
struct RenderWorkspace {
    std::filesystem::path dir;
    std::string library;
    std::vector<std::vector<std::uint8_t>> pictures; // what a render makes, in file order
    int runs = 0;

    RenderWorkspace() {
        std::string pattern = std::filesystem::temp_directory_path() / "symed-render.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        library = (dir / "lib.sym").string();
        const ElementList list = bench::buildLibrary(kPictures);
        const std::vector<std::uint8_t> bytes = encodeLibrary(kPictures - 1, list.get());
        if (!writeFileAtomically(library, bytes, false).ok())
            std::abort();
        const std::filesystem::path sample = render();
        for (const auto& entry : std::filesystem::directory_iterator(sample))
            pictures.push_back(readWholeFile(entry.path().string(), 1 << 20).bytes);
        if (pictures.size() != std::size_t(kPictures))
            std::abort();
        std::filesystem::remove_all(sample);
    }
    ~RenderWorkspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::filesystem::path freshFolder() { return dir / ("run" + std::to_string(runs++)); }

    // symlib render LIB -o FOLDER, as the command line runs it.
    std::filesystem::path render() {
        const std::filesystem::path folder = freshFolder();
        symlib::RenderOptions options;
        options.library = library;
        options.output = folder.string();
        std::ostringstream out, err;
        if (symlib::runRender(options, out, err) != 0)
            std::abort();
        return folder;
    }
};

RenderWorkspace& workspace() {
    static RenderWorkspace w;
    return w;
}

void removeOutside(benchmark::State& state, const std::filesystem::path& folder) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
}

void render_png(benchmark::State& state) {
    RenderWorkspace& w = workspace();
    for (auto _ : state) {
        const std::filesystem::path folder = w.render();
        benchmark::ClobberMemory();
        removeOutside(state, folder);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPictures);
}
BENCHMARK(render_png)->Name("render_png/1000")->Unit(benchmark::kMillisecond);

// The floor: the same bytes as plain new files in a fresh folder, one sync of the file
// system for them all, then the folder's.
void files_floor(benchmark::State& state) {
    RenderWorkspace& w = workspace();
    for (auto _ : state) {
        const std::filesystem::path folder = w.freshFolder();
        if (::mkdir(folder.c_str(), 0777) != 0)
            std::abort();
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t i = 0; i < w.pictures.size(); ++i) {
            const std::string name = std::to_string(i) + ".png";
            const int fd =
                ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            const auto& bytes = w.pictures[i];
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
                std::abort();
            ::close(fd);
        }
        if (::syncfs(dir) != 0 || ::fsync(dir) != 0)
            std::abort();
        ::close(dir);
        benchmark::ClobberMemory();
        removeOutside(state, folder);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPictures);
}
BENCHMARK(files_floor)->Name("files_floor/1000")->Unit(benchmark::kMillisecond);

} // namespace
