// The program's own resources on the simulated desktop.
//
// Implemented:
//  [X] loadResource: the world's resources (by default the embedded ones), found by type and
//      name as every backend finds them (shared::resourceNamesMatch).
// Not implemented:
//  [ ] resources that exist but cannot be read: the world has none.
#include "platform/platform.h"
#include "platform/shared/resource_names.h"
#include "platform/sim/sim_state.h"

#include <string>

namespace platform {

using sim::detail::state;

std::vector<unsigned char> loadResource(std::string_view type, std::string_view name) {
    auto& s = state();
    const std::string what = std::string(type) + " " + std::string(name);
    for (const sim::Resource& resource : s.world.resources) {
        if (shared::resourceNamesMatch(resource.type, type) &&
            shared::resourceNamesMatch(resource.name, name)) {
            s.call("LoadResource",
                   what + " -> " + std::to_string(resource.bytes.size()) + " bytes");
            return resource.bytes;
        }
    }
    s.call("LoadResource", what + " -> not found");
    throw shared::resourceNotFound(name);
}

} // namespace platform
