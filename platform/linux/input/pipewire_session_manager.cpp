// A session manager looked for in PipeWire's registry (see the header).
//
// Implemented:
//  [X] the "default" metadata of a session manager, there at the start or coming later.
// Not implemented:
//  [ ] a session manager that goes: the streams it linked stay linked.
#include "platform/linux/input/pipewire_session_manager.h"

#include <cstring>
#include <pipewire/extensions/metadata.h>

namespace lnx::input {

SessionManagerWatch::SessionManagerWatch(PipeWire& pipewire) {
    registry_.reset(pw_core_get_registry(pipewire.core(), PW_VERSION_REGISTRY, 0));
    if (!registry_) {
        return; // nothing seen, as without a session manager
    }
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = onGlobal;
        return e;
    }();
    pw_registry_add_listener(registry_.get(), &listener_, &events, this);
}

SessionManagerWatch::~SessionManagerWatch() {
    if (registry_) {
        spa_hook_remove(&listener_);
    }
}

void SessionManagerWatch::onGlobal(void* self, std::uint32_t, std::uint32_t, const char* type,
                                   std::uint32_t, const spa_dict* props) {
    if (type == nullptr || props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0) {
        return;
    }
    const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
    if (name != nullptr && std::strcmp(name, "default") == 0) {
        static_cast<SessionManagerWatch*>(self)->seen_ = true;
    }
}

} // namespace lnx::input
