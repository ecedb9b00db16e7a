#pragma once
// Pictures written the way the editor saves its libraries: to a new file beside the
// target, synced, then renamed over it, so that a reader never finds half a picture.

#include <string>

#include "platform/framebuffer.h"

namespace symlib {

// Writes `fb` as a PNG, index 0 showing `bkcolor`; "" on success, else the reason.
std::string writePictureFile(const std::string& path, const platform::Framebuffer& fb, int bkcolor);

} // namespace symlib
