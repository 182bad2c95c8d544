// The session's PipeWire, for the screen casts' streams (see the header).
//
// Implemented:
//  [X] one loop, context and core for all the streams, with only the modules they use; memory
//      never locked.
//  [X] PipeWire hanging up found where the loop is dispatched.
// Not implemented:
//  [ ] reconnecting once PipeWire has gone: the program deactivates instead.
#include "platform/linux/input/pipewire_connection.h"

#include <cerrno>
#include <pipewire/impl-module.h>
#include <string>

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
    // No configuration file: a client's (client.conf) loads modules for devices, metadata and
    // session managers, and D-Bus support for real-time scheduling, none of which a capture
    // stream uses; the three modules it does use are loaded below. PipeWire also locks the
    // buffers' memory for real-time audio by default, while the streams here only read a few
    // bytes of each buffer's metadata, and each buffer has room for a cursor image of 384x384
    // pixels, which mutter will not offer smaller: locked, that was 9 MB resident for nothing.
    // PipeWire's own messages stay off standard error, as client.conf keeps them.
    context_.reset(
        pw_context_new(loop_.get(),
                       pw_properties_new(PW_KEY_CONFIG_NAME, "null", "support.dbus", "false",
                                         "mem.allow-mlock", "false", "log.level", "0", nullptr),
                       0));
    if (!context_) {
        throw OpenError("cannot set up PipeWire");
    }
    // What client.conf names for these: the support plugins, and the video adapter's converter.
    pw_context_add_spa_lib(context_.get(), "support.*", "support/libspa-support");
    pw_context_add_spa_lib(context_.get(), "video.convert.*", "videoconvert/libspa-videoconvert");
    for (const char* module : {"libpipewire-module-protocol-native",
                               "libpipewire-module-client-node", "libpipewire-module-adapter"}) {
        if (pw_context_load_module(context_.get(), module, nullptr, nullptr) == nullptr) {
            throw OpenError(std::string("cannot load PipeWire's ") + module);
        }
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
