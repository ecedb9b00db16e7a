// The editor's resident size with the full library loaded, against the bytes of the records
// themselves. The file is written a record at a time, so that making it costs next to no
// memory and the peak that is reported is the load's.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "CLIB/format/library_codec.h"
#include "CLIB/format/library_load.h"
#include "CLIB/records/element.h"
#include "bench/libraries.h"
#include "platform/draw/graphics.h"

namespace {

constexpr std::size_t kCountSize = library_format::kCountSize;

bool writeFullLibrary(const std::string& path) {
    const std::vector<std::uint8_t> single = encodeLibrary(0, bench::buildLibrary(1).get());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::int16_t count = bench::kFullLibrary - 1;
    const std::uint8_t countBytes[kCountSize] = {std::uint8_t(count & 0xFF),
                                                 std::uint8_t(count >> 8)};
    bool ok = std::fwrite(countBytes, 1, kCountSize, file) == kCountSize;
    for (int i = 0; ok && i < bench::kFullLibrary; ++i)
        ok = std::fwrite(single.data() + kCountSize, 1, single.size() - kCountSize, file) ==
             single.size() - kCountSize;
    return std::fclose(file) == 0 && ok;
}

// As LoadFromFile: the file read in pieces as its records are parsed.
ElementList load(const std::string& path, int& elements) {
    LibraryLoad loaded = loadLibraryFile(path);
    elements = loaded.parse.list ? loaded.parse.count + 1 : 0;
    return std::move(loaded.parse.list);
}

} // namespace

int main() {
    // The screen the editor draws into is part of what it holds.
    int gd = DETECT, gm = 0;
    initgraph(&gd, &gm, "");

    std::string dir = std::filesystem::temp_directory_path() / "symed-memory.XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string path = dir + "/full.lib";
    if (!writeFullLibrary(path)) {
        std::perror(path.c_str());
        return 1;
    }

    const long beforePeak = bench::residentKb("VmHWM");
    int elements = 0;
    ElementList library = load(path, elements);
    const long loadedPeak = bench::residentKb("VmHWM");
    const long loadedNow = bench::residentKb("VmRSS");
    std::filesystem::remove_all(dir);
    if (elements != bench::kFullLibrary) {
        std::fprintf(stderr, "the library did not load: %d elements\n", elements);
        return 1;
    }

    const double records = double(bench::kFullLibrary) *
                           double(sizeof(CElement) + bench::kPinsPerElement * sizeof(CKontact));
    std::printf("elements %d\n", elements);
    std::printf("pins_per_element %d\n", bench::kPinsPerElement);
    std::printf("records_kb %.0f\n", records / 1024);
    std::printf("peak_before_load_kb %ld\n", beforePeak);
    std::printf("peak_loaded_kb %ld\n", loadedPeak);
    std::printf("resident_loaded_kb %ld\n", loadedNow);
    return 0;
}
