// The program's own resources, read from the executable's resource section.
//
// Implemented:
//  [X] loadResource: FindResourceA by type and name (Windows compares string names without
//      regard to case, so "act" finds ACT), copied out of the mapped image.
#include "platform/platform.h"
#include "platform/shared/resource_names.h"

#include <string>

#include <windows.h>

namespace platform {

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    const std::string typeText(type);
    const std::string nameText(name);
    HRSRC const found = FindResourceA(nullptr, nameText.c_str(), typeText.c_str());
    if (found == nullptr) {
        throw shared::resourceNotFound(name);
    }
    HGLOBAL const loaded = LoadResource(nullptr, found);
    const void* const bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        throw shared::resourceUnreadable(name);
    }
    const auto* const first = static_cast<const unsigned char*>(bytes);
    return {first, first + SizeofResource(nullptr, found)};
}

} // namespace platform
