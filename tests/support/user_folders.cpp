/*
 * Swaps the variables that lead programs to a user's files for ones that lead to a temporary
 * folder and a build-wide cache. usePrivateUserFolders takes the new values from
 * privateUserFolders, which first has realUserFolders record the old ones. Both tables are
 * function-local statics, so each is built once, on first use, and later calls return the same
 * map.
 */
#include "support/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                      "XDG_STATE_HOME"};

// Constructed at start-up; an atexit handler registered later runs before its destruction, so
// removeHome can still use it.
fs::path home;
pid_t maker = 0;

// Only the process that made the folders removes them: a forked child that calls exit()
// leaves them to its parent.
void removeHome() {
    if (::getpid() == maker)
        removeScratchDir(home);
}

} // namespace

const std::map<std::string, std::string>& realUserFolders() {
    static const std::map<std::string, std::string> real = [] {
        std::map<std::string, std::string> values;
        for (const char* name : kVariables)
            if (const char* value = std::getenv(name))
                values[name] = value;
        return values;
    }();
    return real;
}

const std::map<std::string, std::string>& privateUserFolders() {
    static const std::map<std::string, std::string> folders = [] {
        realUserFolders(); // taken before this process's own are changed
        home = makeScratchDir("symed-home");
        // In this fallback removeHome is not registered, so the system's shared temporary
        // directory is not deleted at exit.
        if (home.empty())
            home = fs::temp_directory_path(); // then at least not the tester's home
        else {
            maker = ::getpid();
            std::atexit(removeHome);
        }
        std::map<std::string, std::string> values{
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local" / "share").string()},
            {"XDG_STATE_HOME", (home / ".local" / "state").string()},
            {"XDG_CACHE_HOME", SYMED_TEST_CACHE_DIR},
        };
        std::error_code ignored;
        fs::create_directories(SYMED_TEST_CACHE_DIR, ignored);
        return values;
    }();
    return folders;
}

void usePrivateUserFolders() {
    // The 1 replaces values already set; repeating the call writes the same ones.
    for (const auto& [name, value] : privateUserFolders())
        ::setenv(name.c_str(), value.c_str(), 1);
}

} // namespace testing_support
