// The program's own resources, and the platform's loadResource on them.
//
// Implemented:
//  [X] loadResource: the resources compiled into the executable (resources/embedded.h).
// Not implemented:
//  [ ] resources outside the executable: there are none to read.
#include "platform/linux/linux_resources.h"

#include "platform/platform.h"
#include "platform/shared/resource_names.h"
#include "resources/embedded.h"

namespace lnx {
std::optional<std::span<const unsigned char>> findResource(std::string_view type,
                                                           std::string_view name) {
    for (const resources::EmbeddedResource& resource : resources::embeddedResources()) {
        if (shared::resourceNamesMatch(resource.type, type) &&
            shared::resourceNamesMatch(resource.name, name)) {
            return resource.bytes;
        }
    }
    return std::nullopt;
}

} // namespace lnx

namespace platform {

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    const auto bytes = lnx::findResource(type, name);
    if (!bytes) {
        throw shared::resourceNotFound(name);
    }
    return {bytes->begin(), bytes->end()};
}

} // namespace platform
