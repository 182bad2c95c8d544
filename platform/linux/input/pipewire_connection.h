// The connection to the session's PipeWire that the screen casts' streams share: a loop of its
// own that never blocks, dispatched as a connection (connection.h), from FLTK's loop once the
// owner watches it. PipeWire hanging up ends it.
#pragma once

#include "platform/linux/input/connection.h"

#include <cstdint>
#include <memory>
#include <pipewire/pipewire.h>

namespace lnx::input {

class PipeWire final : public Connection {
public:
    // Connects to the session's PipeWire; throws OpenError if it cannot be reached.
    PipeWire();
    ~PipeWire() override;
    PipeWire(const PipeWire&) = delete;
    PipeWire& operator=(const PipeWire&) = delete;
    PipeWire(PipeWire&&) = delete;
    PipeWire& operator=(PipeWire&&) = delete;

    [[nodiscard]] pw_core* core() const { return core_.get(); }

protected:
    // The loop's descriptor: readable when a stream has something to handle.
    [[nodiscard]] int descriptor() const override;
    // Handles everything that is ready, without blocking.
    bool handle() override;

private:
    struct Library {
        Library() { pw_init(nullptr, nullptr); }
        ~Library() { pw_deinit(); }
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
        Library(Library&&) = delete;
        Library& operator=(Library&&) = delete;
    };
    struct LoopDestroy {
        void operator()(pw_loop* loop) const;
    };
    struct ContextDestroy {
        void operator()(pw_context* context) const { pw_context_destroy(context); }
    };
    struct CoreDisconnect {
        void operator()(pw_core* core) const { pw_core_disconnect(core); }
    };

    static void onCoreError(void* self, std::uint32_t id, int seq, int result, const char* message);

    Library library_;
    std::unique_ptr<pw_loop, LoopDestroy> loop_;
    std::unique_ptr<pw_context, ContextDestroy> context_;
    std::unique_ptr<pw_core, CoreDisconnect> core_;
    spa_hook coreListener_{};
    bool hungUp_ = false;
};

} // namespace lnx::input
