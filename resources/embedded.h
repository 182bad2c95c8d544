// The program's resources compiled into a non-Windows executable, as the Windows build carries
// them in its resource section: the two cues (type "WAVE", names "ACT" and "DEAC") and the
// program icon (type "ICON", name "VERRIMOT", the bytes of the .ico file).
#pragma once

#include <span>
#include <string_view>

namespace resources {

struct EmbeddedResource {
    std::string_view type;
    std::string_view name;
    std::span<const unsigned char> bytes;
};

std::span<const EmbeddedResource> embeddedResources();

} // namespace resources
