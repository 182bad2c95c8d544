// The pointer's position as the screen-cast stream of the primary monitor reports it: a
// PipeWire stream whose buffers carry the cursor as metadata (SPA_META_Cursor).
//
// The compositor (mutter) sends a buffer only when something on the monitor changed (the pointer
// included), so an unmoving desktop sends nothing and costs nothing; the stream asks for at most a
// few frames a second, which bounds what it sends while things move. The stream runs on a PipeWire
// loop of its own that never blocks, dispatched as a connection (connection.h): from FLTK's loop
// once the owner watches it. PipeWire hanging up ends it.
#pragma once

#include "platform/linux/input/connection.h"
#include "platform/linux/input/stream_layout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>

namespace lnx::input {

struct Position {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class CursorStream final : public Connection {
public:
    // Connects to the stream's node and waits (briefly) until it streams; throws OpenError if
    // PipeWire cannot be reached or the stream does not start.
    explicit CursorStream(std::uint32_t node);
    ~CursorStream() override;
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;
    CursorStream(CursorStream&&) = delete;
    CursorStream& operator=(CursorStream&&) = delete;

    // The pointer's position on the monitor, from the latest buffer, in the stream's pixels.
    // Nothing while the pointer is on another monitor, before it first moved, or for good once
    // the stream has stopped or changed its size (stream_layout.h) or PipeWire has hung up.
    [[nodiscard]] std::optional<Position> position() const;

    // The monitor's size in the stream's pixels, as first agreed with the compositor: the space in
    // which positions are read and the pointer is moved. On a scaled monitor these are its device
    // pixels, which the X server (Xwayland) need not use.
    [[nodiscard]] Size size() const { return layout_.size(); }

protected:
    // The loop's descriptor: readable when the stream has something to handle.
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
    struct StreamDestroy {
        void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
    };

    static void onCoreError(void* self, std::uint32_t id, int seq, int result, const char* message);
    static void onStateChanged(void* self, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onParamChanged(void* self, std::uint32_t id, const spa_pod* param);
    static void onProcess(void* self);

    void formatAgreed(const spa_pod* format);
    void askForCursorMetadata();
    void readLatestBuffer();

    Library library_;
    std::unique_ptr<pw_loop, LoopDestroy> loop_;
    std::unique_ptr<pw_context, ContextDestroy> context_;
    std::unique_ptr<pw_core, CoreDisconnect> core_;
    std::unique_ptr<pw_stream, StreamDestroy> stream_;
    spa_hook coreListener_{};
    spa_hook listener_{};
    bool hungUp_ = false;
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
    StreamLayout layout_;
    std::optional<Position> position_;
};

} // namespace lnx::input
