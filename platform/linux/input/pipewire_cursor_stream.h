// What the screen cast of one monitor says of the pointer: a PipeWire stream whose buffers carry
// the cursor as metadata (SPA_META_Cursor), on the session's PipeWire connection
// (pipewire_connection.h).
//
// The compositor (mutter) sends a buffer when something on the monitor changed (the pointer
// included), and again when the program starts a paused stream; each one costs it a whole frame,
// so the owner keeps the stream paused while it has nothing to learn. The stream asks for at
// most a few frames a second, which bounds what it costs while things move.
#pragma once

#include "platform/linux/input/input.h"
#include "platform/linux/input/pipewire_connection.h"
#include "platform/linux/input/stream_layout.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <spa/buffer/meta.h>

namespace lnx::input {

class SessionManagerWatch;

class CursorStream {
public:
    // What a buffer says: the pointer shown at position of the monitor, in the stream's pixels,
    // or not shown there (on another monitor, or hidden by the window under it); and when the
    // compositor recorded the buffer (CLOCK_MONOTONIC).
    using Seen = std::function<void(std::optional<Position> position,
                                    std::chrono::steady_clock::time_point recorded)>;

    // Connects to the stream's node and waits until it streams (20 s at most); throws
    // OpenError if the stream does not start. seen is called for each buffer, from pipewire's
    // dispatch.
    CursorStream(PipeWire& pipewire, std::uint32_t node, Seen seen);
    ~CursorStream();
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;
    CursorStream(CursorStream&&) = delete;
    CursorStream& operator=(CursorStream&&) = delete;

    // Starts or pauses the stream; a started one sends a frame soon after.
    void setActive(bool active);
    [[nodiscard]] bool active() const { return active_; }
    // mutter records the frame of a stream started again only if one of the stream's buffers
    // is back with it by then; on a busy machine the buffers can still be on their way back
    // from the pause, and the frame is lost, and with it every frame until the monitor's
    // picture changes. So a stream started and silent for longer than a frame takes is started
    // again, at now.
    void startAgainIfSilent(std::chrono::steady_clock::time_point now);

    // Whether what the stream says still speaks the layout it started in: false for good once
    // the stream has stopped or changed its size (stream_layout.h).
    [[nodiscard]] bool current() const { return layout_.current(); }

    // The monitor's size in the stream's pixels, as first agreed with the compositor: the space in
    // which positions are read and the pointer is moved. On a scaled monitor these are its device
    // pixels, which the X server (Xwayland) need not use.
    [[nodiscard]] Size size() const { return layout_.size(); }

private:
    struct StreamDestroy {
        void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
    };

    static void onStateChanged(void* self, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onParamChanged(void* self, std::uint32_t id, const spa_pod* param);
    static void onProcess(void* self);

    void waitUntilStreaming(PipeWire& pipewire, const SessionManagerWatch& manager);
    void formatAgreed(const spa_pod* format);
    void askForCursorMetadata();
    void readLatestBuffer();

    Seen seen_;
    std::unique_ptr<pw_stream, StreamDestroy> stream_;
    spa_hook listener_{};
    pw_stream_state state_ = PW_STREAM_STATE_UNCONNECTED;
    bool linked_ = false; // a format agreed: a session manager linked the stream to its node
    bool active_ = true;
    std::chrono::steady_clock::time_point started_{}; // when the stream was last started
    bool heardSinceStarted_ = false;
    StreamLayout layout_;
};

} // namespace lnx::input
