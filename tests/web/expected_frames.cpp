// Replays the page test's script (script.json) on the scripted host and writes what the
// editor shows and saves there: each checked screen as 640 x 480 RGBA bytes in
// OUT/frames/NAME.rgba with "1" or "0" in OUT/frames/NAME.pointer for the mouse pointer shown
// or hidden, each saved file in OUT/saved/NAME. The browser test compares the
// canvas and the downloads with these, byte for byte. Each session of the script is one run
// of the editor (a page load), all in the folder OUT/files, which, like the page's, takes no
// name with a folder in it. The files the script opens are written to OUT/open/NAME, for the
// browser test to choose.
//
//     symed_web_expected tests/web/script.json OUT

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/mouse.h"
#include "platform/draw/cp866.h"
#include "platform/encode/frame_convert.h"
#include "platform/headless/headless_host.h"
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
    {"Backspace", keys::Backspace},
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

// A host whose folder is flat, as the page's is.
class PageLikeHost : public platform::HeadlessHost {
  public:
    bool fileNamed(const std::string& path) override { return path.find('/') == std::string::npos; }
};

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

// A file of the script: its bytes in hex; {"elements": N, "pins": P}, a library of N
// elements of P pins each (type names "E0", "E1", ...); or {"library": [...]}, the elements
// given one by one as {"name", "height", "info": [4 texts], "pins": [[IsInput, kHight], ...],
// "extra"}, texts in UTF-8.
std::vector<char> fileBytes(const json& file) {
    if (file.is_string())
        return fromHex(file.get<std::string>());
    std::vector<char> bytes;
    auto i16 = [&](int v) { bytes.insert(bytes.end(), {char(v & 0xFF), char((v >> 8) & 0xFF)}); };
    auto text = [&](const std::string& utf8, std::size_t width) {
        const std::string t = cp866::fromUtf8(utf8);
        if (t.size() >= width)
            throw std::runtime_error("text too long for its field: " + utf8);
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.insert(bytes.end(), width - t.size(), 0);
    };
    if (file.contains("library")) {
        const json& library = file["library"];
        i16(int(library.size()) - 1);
        for (const json& e : library) {
            text(e.at("name"), 20);
            i16(e.at("height"));
            for (const json& line : e.at("info"))
                text(line, 4);
            i16(int(e.at("pins").size()));
            for (const json& pin : e.at("pins")) {
                i16(pin[0]);
                i16(pin[1]);
            }
            text(e.value("extra", ""), 4);
        }
        return bytes;
    }
    const int elements = file.at("elements"), pins = file.at("pins");
    i16(elements - 1);
    for (int e = 0; e < elements; ++e) {
        text("E" + std::to_string(e), 20);
        // Half the pins inputs on the left, half outputs on the right, a row apart.
        i16(pins + 1);
        for (int line = 0; line < 4; ++line)
            text("", 4);
        i16(pins);
        for (int p = 0; p < pins; ++p) {
            i16(p < pins / 2 ? 1 : 0);
            i16(1 + (p % std::max(1, pins / 2)) * 2);
        }
        text("", 4);
    }
    return bytes;
}

// Where "Open…" puts `name` when the folder has a file of that name and the user keeps
// both: "work-2.sym", "work-3.sym", ...
std::string besideName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0;
    const std::string stem = extension ? name.substr(0, dot) : name;
    const std::string tail = extension ? name.substr(dot) : "";
    for (int n = 2;; ++n) {
        std::string candidate = stem + "-" + std::to_string(n) + tail;
        if (!fs::exists(fs::u8path(candidate)))
            return candidate;
    }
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
    } else if (step.contains("pageKey")) {
        host.key(keystrokeOf(step["pageKey"]));
    } else if (step.contains("typeTouch")) {
        host.type(cp866::fromUtf8(step["typeTouch"].get<std::string>()));
    } else if (step.contains("quickClick") || step.contains("tap")) {
        // Pressed and released before the program looks: both changes wait in the driver. A
        // tap gives both at once.
        const json& at = step.contains("tap") ? step["tap"] : step["quickClick"];
        int x = at[0], y = at[1];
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
    } else if (step.contains("openFile") || step.contains("drop")) {
        // The file `from` (the same name when not given) chosen under the name openFile, or
        // dropped on the page under the name drop.
        std::string name = step.value("openFile", step.value("drop", ""));
        std::vector<char> bytes = fileBytes(files.at(step.value("from", name)));
        bool keepBoth = step.value("answer", "") == "keep";
        host.then([name, bytes, keepBoth] {
            bool exists = fs::exists(fs::u8path(name));
            fs::path to = fs::u8path(exists && keepBoth ? besideName(name) : name);
            writeFile(to, bytes.data(), bytes.size());
        });
    } else if (step.contains("saved")) {
        std::string name = step["saved"];
        host.then([name, out] {
            fs::copy_file(fs::u8path(name), out / "saved" / fs::u8path(name),
                          fs::copy_options::overwrite_existing);
        });
    } else if (step.contains("idle") || step.contains("pageEnded") || step.contains("noDownload") ||
               step.contains("viewport") || step.contains("fits") ||
               step.contains("typingFocused")) {
        // The browser's part alone: the page left idle, what the page says at the end, no
        // download, the page's size, how it fits, the input for a touch keyboard.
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
        for (const char* dir : {"frames", "saved", "files", "open"})
            fs::create_directories(out / dir);
        for (const auto& [name, file] : script.at("files").items()) {
            std::vector<char> bytes = fileBytes(file);
            writeFile(out / "open" / fs::u8path(name), bytes.data(), bytes.size());
        }
        fs::current_path(out / "files");
        for (const json& session : script.at("sessions")) {
            PageLikeHost host;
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
