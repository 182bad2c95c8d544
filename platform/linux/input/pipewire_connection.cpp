// The session's PipeWire, for the screen casts' streams (see the header).
//
// Implemented:
//  [X] one loop, context and core for all the streams; memory never locked.
//  [X] PipeWire hanging up found where the loop is dispatched.
// Not implemented:
//  [ ] reconnecting once PipeWire has gone: the program deactivates instead.
#include "platform/linux/input/pipewire_connection.h"

#include <cerrno>

namespace lnx::input {

void PipeWire::LoopDestroy::operator()(pw_loop* loop) const {
    pw_loop_leave(loop);
    pw_loop_destroy(loop);
}

PipeWire::PipeWire()
    : Connection("PipeWire") {
    loop_.reset(pw_loop_new(nullptr));
    if (!loop_) {
        throw OpenError("cannot set up PipeWire");
    }
    pw_loop_enter(loop_.get()); // this thread runs the loop from now on, for good
    // PipeWire locks the buffers' memory for real-time audio by default. The streams here only
    // read a few bytes of each buffer's metadata, while each buffer has room for a cursor image
    // of 384x384 pixels, which mutter will not offer smaller: locked, that was 9 MB resident for
    // nothing.
    context_.reset(
        pw_context_new(loop_.get(), pw_properties_new("mem.allow-mlock", "false", nullptr), 0));
    if (!context_) {
        throw OpenError("cannot set up PipeWire");
    }
    core_.reset(pw_context_connect(context_.get(), nullptr, 0));
    if (!core_) {
        throw OpenError("cannot connect to PipeWire (is it running in this session?)");
    }
    static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = onCoreError;
        return e;
    }();
    pw_core_add_listener(core_.get(), &coreListener_, &coreEvents, this);
}

PipeWire::~PipeWire() = default;

int PipeWire::descriptor() const {
    return pw_loop_get_fd(loop_.get());
}

bool PipeWire::handle() {
    // A zero timeout: handles what is ready and returns, however much that is.
    int result = 0;
    while ((result = pw_loop_iterate(loop_.get(), 0)) > 0) {
    }
    return !hungUp_ && (result >= 0 || result == -EINTR);
}

void PipeWire::onCoreError(void* self, std::uint32_t id, int, int result, const char*) {
    // The connection itself broke (PipeWire ended): nothing will come on it again. Other errors
    // are a stream's, and its state says them.
    if (id == PW_ID_CORE && result == -EPIPE) {
        static_cast<PipeWire*>(self)->hungUp_ = true;
    }
}

} // namespace lnx::input
