// The program's own resources, and the platform's loadResource on them.
#include "platform/x11/x11_resources.h"

#include "platform/platform.h"
#include "resources/embedded.h"

#include <algorithm>
#include <string>

namespace x11 {
namespace {

// Resource names are ASCII; a locale has no say in how they compare.
char foldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, foldCase, foldCase);
}

} // namespace

std::optional<std::span<const unsigned char>> findResource(std::string_view type,
                                                           std::string_view name) {
    for (const resources::EmbeddedResource& resource : resources::embeddedResources()) {
        if (equalNoCase(resource.type, type) && equalNoCase(resource.name, name)) {
            return resource.bytes;
        }
    }
    return std::nullopt;
}

} // namespace x11

namespace platform {

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    const auto bytes = x11::findResource(type, name);
    if (!bytes) {
        throw RuntimeError("Resource with identifier '" + std::string(name) + "' not found");
    }
    return {bytes->begin(), bytes->end()};
}

} // namespace platform
