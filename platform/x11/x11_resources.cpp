// The program's own resources, and the platform's loadResource on them.
#include "platform/x11/x11_resources.h"

#include "platform/platform.h"
#include "platform/shared/resource_names.h"
#include "resources/embedded.h"

namespace x11 {
std::optional<std::span<const unsigned char>> findResource(std::string_view type,
                                                           std::string_view name) {
    // The first match in table order wins, and type and name must both match.
    for (const resources::EmbeddedResource& resource : resources::embeddedResources()) {
        if (shared::resourceNamesMatch(resource.type, type) &&
            shared::resourceNamesMatch(resource.name, name)) {
            // A view of the embedded bytes, not a copy.
            return resource.bytes;
        }
    }
    return std::nullopt;
}

} // namespace x11

namespace platform {

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    const auto bytes = x11::findResource(type, name);
    // Tests presence, not length: a resource without bytes gives an empty vector, and only a
    // missing one throws.
    if (!bytes) {
        throw shared::resourceNotFound(name);
    }
    // Copied, so the caller can change the result without touching the embedded data.
    return {bytes->begin(), bytes->end()};
}

} // namespace platform
