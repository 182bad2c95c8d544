// Whether a session manager runs with the session's PipeWire (WirePlumber, or
// pipewire-media-session before it): the one that links a new stream to the node it asks for.
// Without one a screen cast's stream is never linked, whatever the wait, and the program can
// say so instead of waiting as long as a busy session manager may need. A session manager is
// known by the "default" metadata it makes (the default devices), which PipeWire alone has not.
#pragma once

#include "platform/linux/input/pipewire_connection.h"

#include <cstdint>
#include <memory>
#include <pipewire/pipewire.h>

namespace lnx::input {

class SessionManagerWatch {
public:
    // Listens to PipeWire's registry; what it says comes with the loop's dispatch, the first
    // round trip bringing everything there is already.
    explicit SessionManagerWatch(PipeWire& pipewire);
    ~SessionManagerWatch();
    SessionManagerWatch(const SessionManagerWatch&) = delete;
    SessionManagerWatch& operator=(const SessionManagerWatch&) = delete;
    SessionManagerWatch(SessionManagerWatch&&) = delete;
    SessionManagerWatch& operator=(SessionManagerWatch&&) = delete;

    [[nodiscard]] bool seen() const { return seen_; }

private:
    struct RegistryDestroy {
        void operator()(pw_registry* registry) const {
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry)); // NOLINT(*-reinterpret-cast)
        }
    };

    static void onGlobal(void* self, std::uint32_t id, std::uint32_t permissions, const char* type,
                         std::uint32_t version, const spa_dict* props);

    std::unique_ptr<pw_registry, RegistryDestroy> registry_;
    spa_hook listener_{};
    bool seen_ = false;
};

} // namespace lnx::input
