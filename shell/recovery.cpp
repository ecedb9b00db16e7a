#include "shell/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "CLIB/format/library_codec.h"
#include "platform/files/safe_file.h"
#include "platform/language/translations.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProgram[] = "symed";
constexpr std::string_view kExtension = ".symed"; // the MIME type's name for library files
constexpr std::string_view kLibraryExtensions[] = {".symed", ".sym"};
constexpr char kUnnamed[] = "unnamed";
// Beside a recovery file: the library's own path, and the mark that it was loaded.
constexpr std::string_view kOriginSuffix = ".origin";
constexpr std::string_view kLoadedSuffix = ".loaded";
constexpr std::uint64_t kOriginBytes = 1u << 20;       // more than any path the system opens
constexpr std::time_t kOfferedFor = 30 * 24 * 60 * 60; // seconds

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Makes `path` and the folders above it that are missing, private to the user as the
// state folder is meant to be. "" when done, else why not.
std::string makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return prefix + ": " + std::strerror(errno);
        if (slash == std::string::npos)
            return {};
    }
}

// "logic" for "/home/user/logic.sym", kUnnamed for no file.
std::string stem(const std::string& file) {
    std::string name = file.substr(file.find_last_of('/') + 1);
    for (std::string_view extension : kLibraryExtensions)
        if (name.size() > extension.size() && endsWith(name, extension)) {
            name.resize(name.size() - extension.size());
            break;
        }
    return name.empty() ? kUnnamed : name;
}

// The longest start of `text` of at most `bytes` bytes that ends on a whole UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The longest file name the folder's file system takes.
std::size_t nameLimit(const std::string& folder) {
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

// "logic-20261225-040512-1234.symed": the time and the process tell runs apart. The library's
// name is shortened so that the name and its companions fit `limit` bytes.
std::string recoveryName(const std::string& file, std::size_t limit) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string tail =
        "-" + std::string(stamp) + "-" + std::to_string(getpid()) + std::string(kExtension);
    const std::size_t companion = std::max(kOriginSuffix.size(), kLoadedSuffix.size());
    const std::size_t room = limit > tail.size() + companion ? limit - tail.size() - companion : 1;
    return cutUtf8(stem(file), room) + tail;
}

// The file `path` names, from the root: a relative one is taken from the current directory.
std::string absolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/')
        return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The same directory, by device and inode.
bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string readText(const std::string& path) {
    const FileContents contents = readBoundedFile(path, kOriginBytes);
    return contents.ok() ? std::string(contents.bytes.begin(), contents.bytes.end()) : "";
}

} // namespace

std::string recoveryFolder() {
    // XDG base directories are absolute paths; a relative one is ignored, as XDG says.
    std::string state = environment("XDG_STATE_HOME");
    if (state.empty() || state[0] != '/') {
        const std::string home = environment("HOME");
        if (home.empty() || home[0] != '/')
            return {};
        state = home + "/.local/state";
    }
    return state + "/" + kProgram;
}

Recovery writeRecoveryFile(int n, const CElement* first, const std::string& file) {
    const std::string folder = recoveryFolder();
    if (folder.empty())
        return {false, {}, _("neither XDG_STATE_HOME nor HOME names a folder")};
    if (std::string why = makeFolders(folder); !why.empty())
        return {false, {}, why};
    const std::string path = folder + "/" + recoveryName(file, nameLimit(folder));
    // The library's own path first: a recovery file is never without it.
    const std::string origin = absolutePath(file);
    if (!origin.empty()) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(origin.data()), origin.size());
        const FileResult kept = writeFileAtomically(path + std::string(kOriginSuffix), bytes);
        if (!kept.ok())
            return {false, path, path + std::string(kOriginSuffix) + ": " + kept.reason};
    }
    const FileResult result = writeFileAtomically(path, encodeLibrary(n, first));
    if (!result.ok())
        return {false, path, path + ": " + result.reason};
    return {true, path, {}};
}

std::vector<RecoveryFile> listRecoveryFiles() {
    std::vector<RecoveryFile> files;
    const std::string folder = recoveryFolder();
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        struct stat info {};
        if (!endsWith(path, kExtension) || ::stat(path.c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        const std::string loaded = path + std::string(kLoadedSuffix);
        files.push_back({path, readText(path + std::string(kOriginSuffix)), info.st_mtime,
                         ::access(loaded.c_str(), F_OK) == 0});
    }
    std::sort(files.begin(), files.end(), [](const RecoveryFile& a, const RecoveryFile& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    return files;
}

std::optional<RecoveryFile> unloadedRecoveryFile() {
    const std::time_t now = std::time(nullptr);
    for (const RecoveryFile& file : listRecoveryFiles())
        if (!file.loaded && now - file.written < kOfferedFor)
            return file;
    return std::nullopt;
}

std::optional<std::string> recoveredOrigin(const std::string& path) {
    const std::string folder = recoveryFolder();
    const fs::path file(path);
    const std::string parent = file.has_parent_path() ? file.parent_path().string() : ".";
    if (folder.empty() || !endsWith(path, kExtension) || !sameFolder(parent, folder))
        return std::nullopt;
    return readText(path + std::string(kOriginSuffix));
}

void markRecoveryLoaded(const std::string& path) {
    writeFileAtomically(path + std::string(kLoadedSuffix), std::span<const std::uint8_t>{});
}
