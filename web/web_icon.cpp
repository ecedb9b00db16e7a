// symed_web_icon: draws the web page's icons at build time, with symlib's code.
//
//     node symed_web_icon.js ICON.json OUT.png SIZE [OUT.png SIZE ...]
//
// The first element of the library in ICON.json is drawn as the editor shows it, at the
// largest grid step whose picture fits SIZE x SIZE pixels, centred on the screen's
// background: the desktop icon's picture, at the sizes an installed page asks for.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "symlib/outputs/exit_status.h"
#include "symlib/outputs/json_form.h"
#include "symlib/outputs/pictures.h"
#include "symlib/outputs/render_png.h"

namespace {

bool drawIcon(CElement& e, int size, const std::string& path) {
    int scale = symlib::kMaxScale;
    while (scale > symlib::kMinScale) {
        const PixelRect area = symlib::pictureArea(symbolLayout(e, scale));
        if (area.width() <= size && area.height() <= size)
            break;
        --scale;
    }
    const PixelRect area = symlib::pictureArea(symbolLayout(e, scale));
    const platform::Framebuffer picture = symlib::drawSymbolPicture(e, scale, area);
    platform::Framebuffer icon(size, size);
    icon.fill(0);
    const int left = (size - area.width()) / 2, top = (size - area.height()) / 2;
    for (int y = area.t; y <= area.b; ++y)
        for (int x = area.l; x <= area.r; ++x)
            if (left + x - area.l < size && top + y - area.t < size)
                icon.set(left + x - area.l, top + y - area.t, picture.at(x, y));
    std::ofstream out(path, std::ios::binary);
    const bool written = platform::writePng(
        icon, symlib::kScreenBackground, [&out](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return bool(out);
        });
    out.close();
    return written && out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::cerr << "usage: symed_web_icon ICON.json OUT.png SIZE [OUT.png SIZE ...]\n";
        return symlib::kExitError;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const symlib::JsonLibrary json = symlib::readLibraryJson(text);
    if (!in.is_open() || !json.faults.empty() || !json.list) {
        std::cerr << "symed_web_icon: " << argv[1] << ": not a library with an element\n";
        return symlib::kExitError;
    }
    for (int i = 2; i + 1 < argc; i += 2)
        if (!drawIcon(*json.list.get(), std::atoi(argv[i + 1]), argv[i])) {
            std::cerr << "symed_web_icon: " << argv[i] << ": cannot write\n";
            return symlib::kExitError;
        }
    return symlib::kExitOk;
}
