// A screen cast's stream as a PipeWire capture stream that reads only the cursor metadata.
//
// The frames themselves are never looked at: the buffers are not even mapped into this
// process. The format offered is any raw video at the monitor's size with a low maximum frame
// rate, and once it is agreed the stream asks for two buffers, a header (the time mutter recorded
// the buffer) and cursor metadata on each.
//
// Implemented:
//  [X] what the newest buffer's SPA_META_Cursor says: the pointer's position, or not shown for an
//      id of 0 (mutter's "not on this monitor", also for a pointer whose window hides it) or a
//      position outside the monitor (the pointer's image reaches in from the next one).
//  [X] at most 5 frames a second; two shared-memory buffers, never mapped; paused and started
//      by the owner, and started again where its first frame was lost.
//  [X] a start given the time a busy session manager or mutter needs, and an error that says
//      which of them the stream waited for (or that no session manager runs).
// Not implemented:
//  [ ] the frames' pixels and the pointer's image: nothing here needs them.
//  [ ] reconnecting a stream that ended: the program deactivates instead.
#include "platform/linux/input/pipewire_cursor_stream.h"

#include "platform/linux/input/pipewire_session_manager.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <spa/buffer/buffer.h>
#include <spa/param/buffers.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>
#include <spa/pod/builder.h>
#include <string>

namespace lnx::input {
namespace {

// What mutter may send at most while the stream runs (after input, for about a second): each
// frame of a monitor where a video plays costs it a whole repaint and copy (what that costs:
// docs/architecture.md, GNOME's session). A started stream's first frame comes at once all the
// same.
constexpr std::uint32_t framesPerSecond = 5;
// The session manager links the stream to mutter's node and mutter starts it, each within a few
// tens of milliseconds as a rule, but either can take seconds on a busy machine, as while mutter
// casts the screen to another program too: the stream has this long in all.
constexpr std::chrono::seconds startPatience{20};
// Where no session manager is seen, nothing will link the stream; answerLimit is for one that
// is itself only starting, with the session.
// A started stream's first frame comes in 10 to 60 ms as a rule; one silent for this long has
// lost it.
constexpr std::chrono::milliseconds silentAfter{300};

// Room for the cursor's own metadata and a bitmap of the pointer's image (which mutter sends
// when the image changes, and which is ignored here) up to width x height pixels.
constexpr std::int32_t cursorMetaSize(std::int32_t width, std::int32_t height) {
    return static_cast<std::int32_t>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) +
           width * height * 4;
}

// A pod under construction in storage of its own.
class PodBuilder {
public:
    PodBuilder() {
        spa_pod_builder_init(&builder_, storage_.data(),
                             static_cast<std::uint32_t>(storage_.size()));
    }

    spa_pod_builder* get() { return &builder_; }
    void property(std::uint32_t key) { spa_pod_builder_prop(&builder_, key, 0); }
    void id(std::uint32_t value) { spa_pod_builder_id(&builder_, value); }
    void integer(std::int32_t value) { spa_pod_builder_int(&builder_, value); }
    void rectangle(std::uint32_t width, std::uint32_t height) {
        spa_pod_builder_rectangle(&builder_, width, height);
    }
    void fraction(std::uint32_t num, std::uint32_t denom) {
        spa_pod_builder_fraction(&builder_, num, denom);
    }
    // A choice whose first value is the preferred one; ended by pop().
    void pushChoice(spa_pod_frame& frame, std::uint32_t kind) {
        spa_pod_builder_push_choice(&builder_, &frame, kind, 0);
    }
    void pushObject(spa_pod_frame& frame, std::uint32_t type, std::uint32_t id) {
        spa_pod_builder_push_object(&builder_, &frame, type, id);
    }
    const spa_pod* pop(spa_pod_frame& frame) {
        return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder_, &frame));
    }

private:
    std::array<std::uint8_t, 1024> storage_{};
    spa_pod_builder builder_{};
};

const spa_pod* videoFormats(PodBuilder& pod) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    pod.pushObject(object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    pod.property(SPA_FORMAT_mediaType);
    pod.id(SPA_MEDIA_TYPE_video);
    pod.property(SPA_FORMAT_mediaSubtype);
    pod.id(SPA_MEDIA_SUBTYPE_raw);
    pod.property(SPA_FORMAT_VIDEO_format);
    // An Enum choice's first value is its default and the values after it its alternatives,
    // so the preferred format comes twice: as the default and as the first alternative.
    pod.pushChoice(choice, SPA_CHOICE_Enum);
    for (const std::uint32_t format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
          SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
          SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR}) {
        pod.id(format);
    }
    pod.pop(choice);
    pod.property(SPA_FORMAT_VIDEO_size);
    pod.pushChoice(choice, SPA_CHOICE_Range);
    pod.rectangle(1920, 1080);
    pod.rectangle(1, 1);
    pod.rectangle(16384, 16384);
    pod.pop(choice);
    pod.property(SPA_FORMAT_VIDEO_framerate);
    pod.fraction(0, 1); // frames come when something changed, not at a fixed rate
    pod.property(SPA_FORMAT_VIDEO_maxFramerate);
    pod.fraction(framesPerSecond, 1);
    return pod.pop(object);
}

const spa_pod* headerMeta(PodBuilder& pod) {
    spa_pod_frame object{};
    pod.pushObject(object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    pod.property(SPA_PARAM_META_type);
    pod.id(SPA_META_Header);
    pod.property(SPA_PARAM_META_size);
    pod.integer(static_cast<std::int32_t>(sizeof(spa_meta_header)));
    return pod.pop(object);
}

const spa_pod* cursorMeta(PodBuilder& pod) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    pod.pushObject(object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    pod.property(SPA_PARAM_META_type);
    pod.id(SPA_META_Cursor);
    pod.property(SPA_PARAM_META_size);
    pod.pushChoice(choice, SPA_CHOICE_Range);
    pod.integer(cursorMetaSize(64, 64));
    pod.integer(cursorMetaSize(1, 1));
    pod.integer(cursorMetaSize(384, 384));
    pod.pop(choice);
    return pod.pop(object);
}

// Shared memory only: a DMA buffer would ask a GPU driver of this process for nothing. Two
// buffers, the fewest mutter takes: the stream reads the newest one only.
const spa_pod* buffers(PodBuilder& pod) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    pod.pushObject(object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    pod.property(SPA_PARAM_BUFFERS_buffers);
    pod.pushChoice(choice, SPA_CHOICE_Range);
    pod.integer(2);
    pod.integer(2);
    pod.integer(16);
    pod.pop(choice);
    pod.property(SPA_PARAM_BUFFERS_dataType);
    pod.pushChoice(choice, SPA_CHOICE_Flags);
    pod.integer((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
    pod.pop(choice);
    return pod.pop(object);
}

} // namespace

CursorStream::CursorStream(PipeWire& pipewire, std::uint32_t node, Seen seen)
    : seen_(std::move(seen)) {
    stream_.reset(
        pw_stream_new(pipewire.core(), "Verrimot pointer",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
    if (!stream_) {
        throw OpenError("cannot create a PipeWire stream");
    }
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onStateChanged;
        e.param_changed = onParamChanged;
        e.process = onProcess;
        return e;
    }();
    pw_stream_add_listener(stream_.get(), &listener_, &events, this);

    PodBuilder pod;
    std::array<const spa_pod*, 1> params{videoFormats(pod)};
    // Neither mapped (only the metadata is read) nor processed on PipeWire's own thread: the
    // buffers are handed over on this loop.
    const auto flags =
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_DONT_RECONNECT);
    const SessionManagerWatch manager(pipewire);
    if (pw_stream_connect(stream_.get(), PW_DIRECTION_INPUT, node, flags, params.data(),
                          params.size()) < 0) {
        throw OpenError("cannot connect to the screen-cast stream");
    }
    waitUntilStreaming(pipewire, manager);
    if (layout_.size().width <= 0 || layout_.size().height <= 0) {
        throw OpenError("the screen-cast stream did not say the monitor's size");
    }
}

CursorStream::~CursorStream() = default;

// The error names what the stream lacked when the time was up: the link that a session
// manager makes, or mutter's start once linked.
void CursorStream::waitUntilStreaming(PipeWire& pipewire, const SessionManagerWatch& manager) {
    const auto streaming = [this] {
        if (state_ == PW_STREAM_STATE_ERROR) {
            const char* error = nullptr;
            pw_stream_get_state(stream_.get(), &error);
            throw OpenError(std::string("the screen-cast stream failed: ") +
                            (error != nullptr ? error : "no reason given"));
        }
        return state_ == PW_STREAM_STATE_STREAMING;
    };
    if (pipewire.waitFor(streaming, answerLimit)) {
        return;
    }
    if (!linked_ && !manager.seen()) {
        throw OpenError("nothing linked the screen-cast stream to mutter's: no session manager "
                        "(such as WirePlumber) runs with PipeWire");
    }
    if (pipewire.waitFor(streaming, startPatience - answerLimit)) {
        return;
    }
    const std::string lacked =
        linked_ ? "mutter did not start the screen-cast stream"
                : "the session manager did not link the screen-cast stream to mutter's";
    throw OpenError(lacked + " within " + std::to_string(startPatience.count()) + " s");
}

void CursorStream::setActive(bool active) {
    if (active == active_) {
        return;
    }
    if (active) {
        started_ = std::chrono::steady_clock::now();
        heardSinceStarted_ = false;
    }
    if (!active && state_ == PW_STREAM_STATE_STREAMING) {
        layout_.pausing();
    }
    active_ = active;
    pw_stream_set_active(stream_.get(), active);
}

void CursorStream::startAgainIfSilent(std::chrono::steady_clock::time_point now) {
    if (active_ && !heardSinceStarted_ && state_ == PW_STREAM_STATE_STREAMING &&
        now - started_ >= silentAfter) {
        setActive(false);
        setActive(true);
    }
}

void CursorStream::onStateChanged(void* self, pw_stream_state, pw_stream_state state, const char*) {
    auto& stream = *static_cast<CursorStream*>(self);
    stream.state_ = state;
    stream.layout_.streaming(state == PW_STREAM_STATE_STREAMING);
}

void CursorStream::onParamChanged(void* self, std::uint32_t id, const spa_pod* param) {
    if (id == SPA_PARAM_Format && param != nullptr) {
        static_cast<CursorStream*>(self)->formatAgreed(param);
    }
}

void CursorStream::formatAgreed(const spa_pod* format) {
    linked_ = true; // a format is agreed with the node the stream is linked to
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(format, &info) >= 0) {
        layout_.agreed({static_cast<std::int32_t>(info.size.width),
                        static_cast<std::int32_t>(info.size.height)});
    }
    askForCursorMetadata();
}

void CursorStream::askForCursorMetadata() {
    PodBuilder pod;
    std::array<const spa_pod*, 3> params{buffers(pod), headerMeta(pod), cursorMeta(pod)};
    pw_stream_update_params(stream_.get(), params.data(), params.size());
}

void CursorStream::onProcess(void* self) {
    static_cast<CursorStream*>(self)->readLatestBuffer();
}

void CursorStream::readLatestBuffer() {
    // Only the newest buffer says where the pointer is now; older ones go straight back.
    pw_buffer* latest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream_.get())) {
        if (latest != nullptr) {
            pw_stream_queue_buffer(stream_.get(), latest);
        }
        latest = buffer;
    }
    if (latest == nullptr) {
        return;
    }
    heardSinceStarted_ = true;
    const auto* cursor = static_cast<const spa_meta_cursor*>(
        spa_buffer_find_meta_data(latest->buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(latest->buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // mutter records the buffer's time in its header, on CLOCK_MONOTONIC: the cursor's position
    // in it is of that moment or a little later. Without one, the time it arrived, which is later
    // than it was recorded.
    const auto recorded =
        header != nullptr && header->pts > 0
            ? std::chrono::steady_clock::time_point(std::chrono::nanoseconds(header->pts))
            : std::chrono::steady_clock::now();
    std::optional<Position> position;
    // mutter gives id 0 while the pointer is not on this monitor, or its window hides it. Its
    // image can reach in from the next monitor while its position is outside this one.
    const Size monitor = layout_.size();
    if (cursor != nullptr && cursor->id != 0 && cursor->position.x >= 0 &&
        cursor->position.y >= 0 && cursor->position.x < monitor.width &&
        cursor->position.y < monitor.height) {
        position = Position{cursor->position.x, cursor->position.y};
    }
    pw_stream_queue_buffer(stream_.get(), latest);
    seen_(position, recorded);
}

} // namespace lnx::input
