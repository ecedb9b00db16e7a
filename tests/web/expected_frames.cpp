// Replays the page test's script (script.json) on the scripted host and writes what the
// editor shows and saves there: each checked screen as 640 x 480 RGBA bytes in
// OUT/frames/NAME.rgba with "1" or "0" in OUT/frames/NAME.pointer for the mouse pointer shown
// or hidden, each saved file in OUT/saved/NAME. The browser test compares the
// canvas and the downloads with these, byte for byte. Each session of the script is one run
// of the editor (a page load), all in the folder OUT/files.
//
//     symed_web_expected tests/web/script.json OUT

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cp866.h"
#include "platform/frame_convert.h"
#include "platform/headless_host.h"
#include "platform/mouse.h"
#include "shell/editor.h"

namespace {

namespace fs = std::filesystem;
namespace keys = platform::keys;
using nlohmann::json;

// The script names keys as KeyboardEvent.key does.
struct KeyName {
    const char* name;
    std::uint16_t keystroke;
};
constexpr KeyName kKeyNames[] = {
    {"Enter", keys::Enter},
    {"Escape", keys::Esc},
    {"Insert", keys::Ins},
    {"Home", keys::Home},
    {"End", keys::End},
    {"ArrowLeft", keys::Left},
    {"ArrowRight", keys::Right},
    {"F1", keys::F1},
    {"F2", keys::F2},
    {"F3", keys::F3},
    {"F4", keys::F4},
    {"F10", keys::F10},
};

std::uint16_t keystrokeOf(const std::string& name) {
    for (const KeyName& k : kKeyNames)
        if (name == k.name)
            return k.keystroke;
    throw std::runtime_error("unknown key " + name);
}

std::vector<char> fromHex(const std::string& hex) {
    std::vector<char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void writeFile(const fs::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, std::streamsize(size));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void writeFrame(const platform::HeadlessHost& host, const fs::path& path) {
    std::vector<std::uint32_t> rgba(std::size_t(platform::kScreenWidth) * platform::kScreenHeight);
    platform::convertFrameRgba(host.lastFrame(), host.lastBkcolor(), rgba);
    writeFile(path, reinterpret_cast<const char*>(rgba.data()), rgba.size() * 4);
}

void addStep(platform::HeadlessHost& host, const json& step, const json& files,
             const fs::path& out) {
    if (step.contains("key")) {
        host.key(keystrokeOf(step["key"]));
    } else if (step.contains("type")) {
        host.type(cp866::fromUtf8(step["type"].get<std::string>()));
    } else if (step.contains("click")) {
        int x = step["click"][0], y = step["click"][1];
        host.mouse(x, y, platform::kLeftButton).mouse(x, y, 0);
    } else if (step.contains("quickClick")) {
        // Pressed and released before the program looks: both changes wait in the driver.
        int x = step["quickClick"][0], y = step["quickClick"][1];
        host.then([x, y] {
            platform::mouseButtonsChanged(platform::kLeftButton, x, y);
            platform::mouseButtonsChanged(0, x, y);
        });
    } else if (step.contains("check")) {
        fs::path path = out / "frames" / (step["check"].get<std::string>() + ".rgba");
        host.then([&host, path] {
            writeFrame(host, path);
            std::string shown = host.cursorShown() ? "1" : "0";
            fs::path pointer = path;
            writeFile(pointer.replace_extension(".pointer"), shown.data(), shown.size());
        });
    } else if (step.contains("openFile")) {
        std::string name = step["openFile"];
        std::vector<char> bytes = fromHex(files.at(name));
        host.then([name, bytes] { writeFile(fs::u8path(name), bytes.data(), bytes.size()); });
    } else if (step.contains("saved")) {
        std::string name = step["saved"];
        host.then([name, out] {
            fs::copy_file(fs::u8path(name), out / "saved" / fs::u8path(name),
                          fs::copy_options::overwrite_existing);
        });
    } else if (step.contains("idle") || step.contains("pageEnded")) {
        // The browser's part alone: the page left idle, and what the page says at the end.
    } else {
        throw std::runtime_error("unknown step " + step.dump());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: symed_web_expected SCRIPT OUT\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        const json script = json::parse(in);
        const fs::path out = fs::absolute(argv[2]);
        fs::remove_all(out);
        for (const char* dir : {"frames", "saved", "files"})
            fs::create_directories(out / dir);
        fs::current_path(out / "files");
        for (const json& session : script.at("sessions")) {
            platform::HeadlessHost host;
            for (const json& step : session)
                addStep(host, step, script.at("files"), out);
            runEditor(host);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "symed_web_expected: %s\n", e.what());
        return 1;
    }
    return 0;
}
