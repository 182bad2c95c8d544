// The Wayland side of the wlroots path (see wlr_wayland.h).
//
// The start is a few bounded round trips: the globals are announced and bound; the outputs'
// modes, scales, names and logical sizes arrive, and the toplevels' states and outputs; a
// virtual pointer is made, since a seat with no pointer device (a compositor started without
// one, as in a test bed) gives a wl_pointer that follows nothing; then the seat's wl_pointer and
// a cursor session on each output, whose first enter and position tell where the pointer is; and
// the output that shows the video is chosen (wlr_video_output.h), with a virtual pointer bound to
// it. The toplevels are not followed after that.
//
// Implemented:
//  [X] absolute motion in the output's device pixels (the extent is the output's size), the
//      left button, each in a frame of its own and flushed at once; after a move, the
//      compositor's word of where it put the pointer awaited, briefly.
//  [X] the pointer's position on each output, an output added later included, and the end of
//      the connection, a change of the chosen output's layout or its going noticed.
// Not implemented:
//  [ ] relative motion, the wheel, the keyboard: the program only places and clicks.
//  [ ] capture of frames or of the cursor's image: the sessions are only for the position.
#include "platform/linux/input/wlr/wlr_wayland.h"

#include "ext-image-capture-source-v1-client.h"
#include "ext-image-copy-capture-v1-client.h"
#include "platform/linux/input/wlr/wlr_video_output.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>
#include <wayland-client.h>

namespace lnx::input {

template <>
void Destroy<wl_seat>::operator()(wl_seat* seat) const {
    wl_seat_destroy(seat);
}
template <>
void Destroy<wl_pointer>::operator()(wl_pointer* pointer) const {
    wl_pointer_destroy(pointer);
}
template <>
void Destroy<zwlr_virtual_pointer_manager_v1>::operator()(
    zwlr_virtual_pointer_manager_v1* manager) const {
    zwlr_virtual_pointer_manager_v1_destroy(manager);
}
template <>
void Destroy<zwlr_virtual_pointer_v1>::operator()(zwlr_virtual_pointer_v1* pointer) const {
    zwlr_virtual_pointer_v1_destroy(pointer);
}
template <>
void Destroy<ext_image_copy_capture_manager_v1>::operator()(
    ext_image_copy_capture_manager_v1* manager) const {
    ext_image_copy_capture_manager_v1_destroy(manager);
}
template <>
void Destroy<ext_output_image_capture_source_manager_v1>::operator()(
    ext_output_image_capture_source_manager_v1* manager) const {
    ext_output_image_capture_source_manager_v1_destroy(manager);
}

} // namespace lnx::input

namespace lnx::input::wlr {
namespace {

constexpr std::uint32_t seatMax = 5;           // 5: wl_seat.release
constexpr std::uint32_t outputMax = 4;         // 4: the output's name
constexpr std::uint32_t virtualPointerMin = 2; // create_virtual_pointer_with_output
constexpr std::uint32_t toplevelManagerMax = 3;
// A cursor session tells a new position at once (sway, labwc), at the latest with the output's
// next frame; none comes where the pointer did not move, or the window under it hides it.
constexpr std::chrono::milliseconds positionLate{100};

// The input events' time: milliseconds of CLOCK_MONOTONIC, as libinput's, wrapping.
std::uint32_t now() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<std::uint32_t>(time.tv_sec * 1000 + time.tv_nsec / 1000000);
}

} // namespace

// An output with its cursor session, which goes before the output itself.
struct WlrWayland::Output final : WaylandOutput {
    // What a change of makes the click point no particular spot of the output any more. Only
    // compared whole, by the defaulted ==, which cppcheck does not count as a use.
    struct Layout {
        // cppcheck-suppress unusedStructMember
        Size mode;
        std::int32_t scale = 1;
        std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
        // cppcheck-suppress unusedStructMember
        Size logical; // xdg-output's: what a fractional scale changes
        bool operator==(const Layout&) const = default;
    };

    Output() = default;
    ~Output() override {
        if (cursor != nullptr) {
            ext_image_copy_capture_cursor_session_v1_destroy(cursor);
        }
        if (source != nullptr) {
            ext_image_capture_source_v1_destroy(source);
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&&) = delete;
    Output& operator=(Output&&) = delete;

    [[nodiscard]] Layout layout() const {
        return {mode, scale, transform, {logical.width, logical.height}};
    }
    // The device pixels in the orientation the output shows them.
    [[nodiscard]] Size size() const {
        const bool turned = (transform & 1) != 0; // 90 and 270 degrees, flipped or not
        return turned ? Size{mode.height, mode.width} : mode;
    }

    WlrWayland* owner = nullptr;
    ext_image_capture_source_v1* source = nullptr;
    ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
    Layout started;
    bool inside = false;         // the pointer entered this output and has not left it
    std::uint64_t enteredAt = 0; // when, in the order of enters
    std::optional<platform::Point> position;
};

namespace {

// Every output of the set was bound as this path's kind (global()).
WlrWayland::Output& ours(const std::unique_ptr<WaylandOutput>& output) {
    return dynamic_cast<WlrWayland::Output&>(*output);
}

} // namespace

// The compositor's list of toplevels, for where the video is when the program starts.
struct WlrWayland::Toplevels {
    struct Window {
        Toplevels* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        bool activated = false;
        bool fullscreen = false;
        std::vector<wl_output*> outputs;
    };

    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::vector<std::unique_ptr<Window>> windows;

    explicit Toplevels(zwlr_foreign_toplevel_manager_v1* bound)
        : manager(bound) {}
    ~Toplevels() {
        for (const auto& window : windows) {
            zwlr_foreign_toplevel_handle_v1_destroy(window->handle);
        }
        zwlr_foreign_toplevel_manager_v1_stop(manager);
        // The compositor's answer, finished, would come to no one: that is allowed.
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager)); // NOLINT(*-reinterpret-cast)
    }
    Toplevels(const Toplevels&) = delete;
    Toplevels& operator=(const Toplevels&) = delete;
    Toplevels(Toplevels&&) = delete;
    Toplevels& operator=(Toplevels&&) = delete;

    // As the choice of the output takes them: the outputs by their index in outputs.
    [[nodiscard]] std::vector<Toplevel>
    seen(const std::vector<std::unique_ptr<WaylandOutput>>& outputs) const {
        std::vector<Toplevel> all;
        for (const auto& window : windows) {
            Toplevel toplevel{
                .activated = window->activated, .fullscreen = window->fullscreen, .outputs = {}};
            for (wl_output* on : window->outputs) {
                const auto found = std::ranges::find_if(
                    outputs, [on](const std::unique_ptr<WaylandOutput>& output) {
                        return output->output == on;
                    });
                if (found != outputs.end()) {
                    toplevel.outputs.push_back(static_cast<std::size_t>(found - outputs.begin()));
                }
            }
            all.push_back(std::move(toplevel));
        }
        return all;
    }
};

struct Listeners {
    using Output = WlrWayland::Output;
    using Toplevels = WlrWayland::Toplevels;
    using Window = Toplevels::Window;

    static void cursorEnter(void* data, ext_image_copy_capture_cursor_session_v1*) {
        auto* output = static_cast<Output*>(data);
        output->inside = true;
        output->enteredAt = ++output->owner->enters_;
        ++output->owner->reports_;
    }
    static void cursorLeave(void* data, ext_image_copy_capture_cursor_session_v1*) {
        auto* output = static_cast<Output*>(data);
        output->inside = false;
        ++output->owner->reports_;
    }
    static void cursorPosition(void* data, ext_image_copy_capture_cursor_session_v1*,
                               std::int32_t x, std::int32_t y) {
        auto* output = static_cast<Output*>(data);
        output->position = platform::Point{x, y};
        ++output->owner->reports_;
    }
    static void cursorHotspot(void*, ext_image_copy_capture_cursor_session_v1*, std::int32_t,
                              std::int32_t) {}
    static constexpr ext_image_copy_capture_cursor_session_v1_listener cursor{
        .enter = cursorEnter,
        .leave = cursorLeave,
        .position = cursorPosition,
        .hotspot = cursorHotspot};

    static void toplevelTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void toplevelAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void toplevelOutputEnter(void* data, zwlr_foreign_toplevel_handle_v1*,
                                    wl_output* output) {
        static_cast<Window*>(data)->outputs.push_back(output);
    }
    static void toplevelOutputLeave(void* data, zwlr_foreign_toplevel_handle_v1*,
                                    wl_output* output) {
        std::erase(static_cast<Window*>(data)->outputs, output);
    }
    // The listener's type has the array non-const.
    // cppcheck-suppress constParameterCallback
    static void toplevelState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* window = static_cast<Window*>(data);
        window->activated = window->fullscreen = false;
        // An array of 32-bit states, copied out of the byte buffer libwayland hands over.
        const std::span<const char> bytes(static_cast<const char*>(states->data), states->size);
        for (std::size_t at = 0; at + sizeof(std::uint32_t) <= bytes.size();
             at += sizeof(std::uint32_t)) {
            std::uint32_t state = 0;
            std::memcpy(&state, bytes.data() + at, sizeof state);
            window->activated =
                window->activated || state == static_cast<std::uint32_t>(
                                                  ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
            window->fullscreen = window->fullscreen ||
                                 state == static_cast<std::uint32_t>(
                                              ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
        }
    }
    static void toplevelDone(void*, zwlr_foreign_toplevel_handle_v1*) {}
    static void toplevelClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* window = static_cast<Window*>(data);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        std::erase_if(window->owner->windows,
                      [window](const std::unique_ptr<Window>& one) { return one.get() == window; });
    }
    static void toplevelParent(void*, zwlr_foreign_toplevel_handle_v1*,
                               zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener toplevel{
        .title = toplevelTitle,
        .app_id = toplevelAppId,
        .output_enter = toplevelOutputEnter,
        .output_leave = toplevelOutputLeave,
        .state = toplevelState,
        .done = toplevelDone,
        .closed = toplevelClosed,
        .parent = toplevelParent};

    static void toplevelNew(void* data, zwlr_foreign_toplevel_manager_v1*,
                            zwlr_foreign_toplevel_handle_v1* handle) {
        auto* toplevels = static_cast<Toplevels*>(data);
        auto window = std::make_unique<Window>();
        window->owner = toplevels;
        window->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevel, window.get());
        toplevels->windows.push_back(std::move(window));
    }
    static void toplevelsFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
    static constexpr zwlr_foreign_toplevel_manager_v1_listener toplevels{
        .toplevel = toplevelNew, .finished = toplevelsFinished};

    static void seatCapabilities(void*, wl_seat*, std::uint32_t) {}
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seat{.capabilities = seatCapabilities, .name = seatName};
};

WlrWayland::WlrWayland()
    : WaylandConnection("the compositor's Wayland display")
    , outputs_(outputMax) {
    step("its globals");
    if (!pointerManager_ || !captureManager_ || !sourceManager_ || !seat_ ||
        outputs_.all().empty()) {
        throw OpenError("the compositor no longer offers what it offered a moment ago");
    }
    step("its outputs");
    const Output& first = ours(outputs_.all().front());
    virtualPointer_.reset(newPointer(first));
    step("the virtual pointer");
    pointer_.reset(wl_seat_get_pointer(seat_.get()));
    for (const auto& output : outputs_.all()) {
        start(ours(output));
    }
    step("where the pointer is");
    chosen_ = &videoOutput();
    toplevels_.reset(); // nothing more to learn from them
    if (chosen_ != &first) {
        virtualPointer_.reset(newPointer(*chosen_));
        step("the virtual pointer");
    }
    name_ = chosen_->name;
    size_ = chosen_->size();
    if (size_.width <= 0 || size_.height <= 0) {
        throw OpenError("the compositor gave no size for its output " + chosen_->name);
    }
    for (const auto& output : outputs_.all()) {
        ours(output).started = ours(output).layout();
    }
    watching_ = true;
}

// The objects go in the reverse order of their members; the display is flushed and closed last.
WlrWayland::~WlrWayland() = default;

void WlrWayland::step(const char* what) {
    roundTrip(answerLimit, std::string("the compositor did not answer (asked for ") + what + ")");
}

WlrWayland::Output& WlrWayland::videoOutput() {
    const auto& outputs = outputs_.all();
    std::optional<std::size_t> pointerOn;
    if (const Output* at = pointerOutput()) {
        const auto found =
            std::ranges::find_if(outputs, [at](const std::unique_ptr<WaylandOutput>& output) {
                return output.get() == at;
            });
        pointerOn = static_cast<std::size_t>(found - outputs.begin());
    }
    const std::vector<Toplevel> windows =
        toplevels_ ? toplevels_->seen(outputs) : std::vector<Toplevel>{};
    const std::optional<std::size_t> video = wlr::videoOutput(outputs.size(), pointerOn, windows);
    if (!video) {
        throw NoVideoOutput(noVideoOutput(outputs.size()));
    }
    return ours(outputs[*video]);
}

std::optional<Size> WlrWayland::logicalSizeOf(std::string_view name) const {
    const WaylandOutput* output = outputs_.named(name);
    if (output == nullptr) {
        return std::nullopt;
    }
    return Size{output->logical.width, output->logical.height};
}

void WlrWayland::global(wl_registry* registry, std::uint32_t name, std::string_view id,
                        std::uint32_t version) {
    if (Output* output = outputs_.bind<Output>(registry, name, id, version)) {
        output->owner = this;
        if (pointer_) { // an output plugged in later: the pointer may go there
            start(*output);
        }
    } else if (id == wl_seat_interface.name && !seat_) {
        seatGlobal_ = name;
        seat_.reset(static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, seatMax))));
        wl_seat_add_listener(seat_.get(), &Listeners::seat, this);
    } else if (id == zwlr_virtual_pointer_manager_v1_interface.name && !pointerManager_ &&
               version >= virtualPointerMin) {
        pointerManager_.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, virtualPointerMin)));
    } else if (id == ext_image_copy_capture_manager_v1_interface.name && !captureManager_) {
        captureManager_.reset(static_cast<ext_image_copy_capture_manager_v1*>(
            wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1)));
    } else if (id == ext_output_image_capture_source_manager_v1_interface.name && !sourceManager_) {
        sourceManager_.reset(
            static_cast<ext_output_image_capture_source_manager_v1*>(wl_registry_bind(
                registry, name, &ext_output_image_capture_source_manager_v1_interface, 1)));
    } else if (id == zwlr_foreign_toplevel_manager_v1_interface.name && !watching_ &&
               toplevels_ == nullptr) {
        toplevels_ = std::make_unique<Toplevels>(static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(version, toplevelManagerMax))));
        zwlr_foreign_toplevel_manager_v1_add_listener(toplevels_->manager, &Listeners::toplevels,
                                                      toplevels_.get());
    }
}

void WlrWayland::globalRemoved(std::uint32_t name) {
    if (name == seatGlobal_) {
        changed_ = true; // no seat: nothing to move or to follow
        return;
    }
    const std::unique_ptr<WaylandOutput> gone = outputs_.remove(name);
    if (gone && gone.get() == chosen_) {
        changed_ = true;
        chosen_ = nullptr;
    }
}

void WlrWayland::start(Output& output) {
    output.source = ext_output_image_capture_source_manager_v1_create_source(sourceManager_.get(),
                                                                             output.output);
    output.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
        captureManager_.get(), output.source, pointer_.get());
    ext_image_copy_capture_cursor_session_v1_add_listener(output.cursor, &Listeners::cursor,
                                                          &output);
}

zwlr_virtual_pointer_v1* WlrWayland::newPointer(const Output& output) {
    return zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
        pointerManager_.get(), seat_.get(), output.output);
}

WlrWayland::Output* WlrWayland::pointerOutput() const {
    Output* found = nullptr;
    for (const auto& one : outputs_.all()) {
        Output& output = ours(one);
        if (output.inside && (found == nullptr || output.enteredAt > found->enteredAt)) {
            found = &output;
        }
    }
    return found;
}

std::optional<platform::Point> WlrWayland::position() const {
    if (!current()) {
        return std::nullopt;
    }
    const Output* at = pointerOutput();
    if (at != nullptr && at != chosen_) {
        return std::nullopt;
    }
    return chosen_->position;
}

void WlrWayland::handled() {
    if (watching_ && (chosen_ == nullptr || !(chosen_->layout() == chosen_->started))) {
        changed_ = true;
    }
}

bool WlrWayland::moveTo(std::int32_t x, std::int32_t y) {
    // Absolute motion reaches only this output: a point off it cannot be said.
    if (!current() || x < 0 || y < 0 || x >= size_.width || y >= size_.height) {
        return false;
    }
    // What the compositor said before the move is in first, so that what it says from now on is
    // of the move; until it says where the pointer went, the pointer is where it was put. (Over
    // a window that hides it, nothing is said.)
    try {
        step("where the pointer was");
    } catch (const OpenError&) {
        return false;
    }
    if (!current()) {
        return false;
    }
    chosen_->position = platform::Point{x, y};
    reportsBeforeMove_ = reports_;
    zwlr_virtual_pointer_v1_motion_absolute(
        virtualPointer_.get(), now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
        static_cast<std::uint32_t>(size_.width), static_cast<std::uint32_t>(size_.height));
    zwlr_virtual_pointer_v1_frame(virtualPointer_.get());
    sent();
    return true;
}

bool WlrWayland::moveSettled() {
    try {
        step("where the pointer went");
        waitUntil([this] { return reports_ != reportsBeforeMove_; }, positionLate,
                  "the compositor said nothing of the pointer");
        return true;
    } catch (const OpenError&) {
        return false;
    }
}

void WlrWayland::button(std::uint32_t code, bool pressed) {
    if (!current()) {
        return;
    }
    zwlr_virtual_pointer_v1_button(virtualPointer_.get(), now(), code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(virtualPointer_.get());
    sent();
}

} // namespace lnx::input::wlr
