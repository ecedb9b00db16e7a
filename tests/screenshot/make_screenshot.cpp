// Writes a picture of the editor with one element entered, for the README:
//     symed_screenshot docs/screenshot.png

#include <cstdio>
#include <string>

#include "platform/draw/cp866.h"
#include "platform/draw/framebuffer.h"
#include "platform/encode/png.h"
#include "platform/headless/headless_host.h"
#include "shell/editor.h"

// Queues the whole entry as keystrokes, then lets runEditor work through them, so the order here
// has to follow the order in which the editor asks. Returns 2 for a wrong call and 1 when the
// picture cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: symed_screenshot OUT.png\n");
        return 2;
    }
    using namespace platform::keys;
    platform::HeadlessHost host;
    auto field = [&](const char* cp866Text) { host.type(cp866Text).key(Enter); };
    host.key(Ins);
    field("К155ЛА3"_cp866);
    field("6");
    for (const char* line : {"&", "", "", ""})
        field(line);
    // Has to equal the number of rows in pins below.
    field("3");
    const struct {
        const char* side;
        const char* position;
    } pins[] = {{"1", "1"}, {"1", "5"}, {"0", "3"}};
    // Only the position is followed by Enter; the side is typed without one.
    for (auto pin : pins) {
        host.type(pin.side);
        field(pin.position);
    }
    field("DD1");
    runEditor(host);

    std::string error;
    if (!platform::writePng(host.frameAtClose(), 9, argv[1], &error)) {
        std::fprintf(stderr, "symed_screenshot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
