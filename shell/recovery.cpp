#include "shell/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CLIB/format/library_codec.h"
#include "platform/files/safe_file.h"

namespace {

constexpr char kProgram[] = "symed";
constexpr char kExtension[] = ".sym";
constexpr char kUnnamed[] = "unnamed";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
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
    const std::size_t extension = name.rfind(kExtension);
    if (extension != std::string::npos && extension > 0 &&
        extension + std::strlen(kExtension) == name.size())
        name.resize(extension);
    return name.empty() ? kUnnamed : name;
}

// "logic-20261225-040512-1234.sym": the time and the process tell runs apart.
std::string recoveryName(const std::string& file) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stem(file) + "-" + stamp + "-" + std::to_string(getpid()) + kExtension;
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
        return {false, {}, "neither XDG_STATE_HOME nor HOME names a folder"};
    if (std::string why = makeFolders(folder); !why.empty())
        return {false, {}, why};
    const std::string path = folder + "/" + recoveryName(file);
    const FileResult result = writeFileAtomically(path, encodeLibrary(n, first));
    if (!result.ok())
        return {false, path, path + ": " + result.reason};
    return {true, path, {}};
}
