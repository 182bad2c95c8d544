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
#include "platform/linux/input/wayland_display.h"
#include "platform/linux/input/wlr/wlr_video_output.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>
#include <wayland-client.h>

namespace lnx::input::wlr {
namespace {

constexpr std::uint32_t seatMax = 5;   // 5: wl_seat.release
constexpr std::uint32_t outputMax = 4; // 4: the output's name
constexpr std::uint32_t xdgOutputManagerMax = 3;
constexpr std::uint32_t virtualPointerMin = 2; // create_virtual_pointer_with_output
constexpr std::uint32_t toplevelManagerMax = 3;
// sway and labwc answer each round trip in a few milliseconds; this is for a busy machine.
constexpr std::chrono::seconds stepTimeout{5};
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

struct WlrWayland::Output {
    struct Layout {
        Size mode;              // the current mode, in device pixels
        std::int32_t scale = 1; // wl_output's whole scale
        std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
        Size logical; // xdg-output's: what a fractional scale changes
        bool operator==(const Layout& other) const {
            return mode.width == other.mode.width && mode.height == other.mode.height &&
                   scale == other.scale && transform == other.transform &&
                   logical.width == other.logical.width && logical.height == other.logical.height;
        }
    };

    WlrWayland* owner = nullptr;
    std::uint32_t global = 0;
    std::uint32_t version = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    ext_image_capture_source_v1* source = nullptr;
    ext_image_copy_capture_cursor_session_v1* cursor = nullptr;
    std::string name;
    Layout layout;
    Layout started;
    bool inside = false;         // the pointer entered this output and has not left it
    std::uint64_t enteredAt = 0; // when, in the order of enters
    std::optional<platform::Point> position;

    // The device pixels in the orientation the output shows them.
    [[nodiscard]] Size size() const {
        const bool turned = (layout.transform & 1) != 0; // 90 and 270 degrees, flipped or not
        return turned ? Size{layout.mode.height, layout.mode.width} : layout.mode;
    }
};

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
    seen(const std::vector<std::unique_ptr<Output>>& outputs) const {
        std::vector<Toplevel> all;
        for (const auto& window : windows) {
            Toplevel toplevel{
                .activated = window->activated, .fullscreen = window->fullscreen, .outputs = {}};
            for (wl_output* on : window->outputs) {
                const auto found =
                    std::ranges::find_if(outputs, [on](const std::unique_ptr<Output>& output) {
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

    static void outputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const char*, const char*,
                               std::int32_t transform) {
        static_cast<Output*>(data)->layout.transform = transform;
    }
    static void outputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                           std::int32_t height, std::int32_t) {
        if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
            static_cast<Output*>(data)->layout.mode = {width, height};
        }
    }
    static void outputDone(void*, wl_output*) {}
    static void outputScale(void* data, wl_output*, std::int32_t factor) {
        static_cast<Output*>(data)->layout.scale = factor;
    }
    static void outputName(void* data, wl_output*, const char* name) {
        static_cast<Output*>(data)->name = name;
    }
    static void outputDescription(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener output{.geometry = outputGeometry,
                                               .mode = outputMode,
                                               .done = outputDone,
                                               .scale = outputScale,
                                               .name = outputName,
                                               .description = outputDescription};

    static void xdgPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
    static void xdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->layout.logical = {width, height};
    }
    static void xdgDone(void*, zxdg_output_v1*) {}
    static void xdgName(void* data, zxdg_output_v1*, const char* name) {
        auto* output = static_cast<Output*>(data);
        if (output->name.empty()) { // wl_output's own name, where bound at version 4, comes first
            output->name = name;
        }
    }
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgOutput{.logical_position = xdgPosition,
                                                       .logical_size = xdgSize,
                                                       .done = xdgDone,
                                                       .name = xdgName,
                                                       .description = xdgDescription};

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

    static constexpr wl_registry_listener registry{.global = WlrWayland::onGlobal,
                                                   .global_remove = WlrWayland::onGlobalRemove};
};

WlrWayland::WlrWayland()
    : Connection("the compositor's Wayland display")
    , display_(wl_display_connect(nullptr)) {
    if (display_ == nullptr) {
        throw OpenError("cannot connect to the compositor's Wayland display");
    }
    try {
        open();
    } catch (...) {
        close();
        throw;
    }
}

void WlrWayland::open() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Listeners::registry, this);
    step("its globals");
    if (pointerManager_ == nullptr || captureManager_ == nullptr || sourceManager_ == nullptr ||
        seat_ == nullptr || outputs_.empty()) {
        throw OpenError("the compositor no longer offers what it offered a moment ago");
    }
    step("its outputs");
    virtualPointer_ = newPointer(*outputs_.front());
    step("the virtual pointer");
    pointer_ = wl_seat_get_pointer(seat_);
    for (const auto& output : outputs_) {
        start(*output);
    }
    step("where the pointer is");
    chosen_ = &videoOutput();
    toplevels_.reset(); // nothing more to learn from them
    if (chosen_ != outputs_.front().get()) {
        zwlr_virtual_pointer_v1* bound = newPointer(*chosen_);
        zwlr_virtual_pointer_v1_destroy(virtualPointer_);
        virtualPointer_ = bound;
        step("the virtual pointer");
    }
    name_ = chosen_->name;
    size_ = chosen_->size();
    if (size_.width <= 0 || size_.height <= 0) {
        throw OpenError("the compositor gave no size for its output " + chosen_->name);
    }
    for (const auto& output : outputs_) {
        output->started = output->layout;
    }
    watching_ = true;
}

WlrWayland::~WlrWayland() {
    close();
}

void WlrWayland::close() {
    toplevels_.reset();
    if (virtualPointer_ != nullptr) {
        zwlr_virtual_pointer_v1_destroy(virtualPointer_);
    }
    for (const auto& output : outputs_) {
        release(*output);
    }
    if (pointer_ != nullptr) {
        wl_pointer_destroy(pointer_);
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (xdgManager_ != nullptr) {
        zxdg_output_manager_v1_destroy(xdgManager_);
    }
    if (sourceManager_ != nullptr) {
        ext_output_image_capture_source_manager_v1_destroy(sourceManager_);
    }
    if (captureManager_ != nullptr) {
        ext_image_copy_capture_manager_v1_destroy(captureManager_);
    }
    if (pointerManager_ != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(pointerManager_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    wl_display_flush(display_); // the last release reaches the compositor before we go
    wl_display_disconnect(display_);
}

void WlrWayland::step(const char* what) {
    roundTrip(*this, display_, stepTimeout,
              std::string("the compositor did not answer (asked for ") + what + ")");
    if (!live()) {
        throw OpenError("the compositor closed the connection");
    }
}

WlrWayland::Output& WlrWayland::videoOutput() {
    std::optional<std::size_t> pointerOn;
    if (const Output* at = pointerOutput()) {
        const auto found = std::ranges::find_if(
            outputs_, [at](const std::unique_ptr<Output>& output) { return output.get() == at; });
        pointerOn = static_cast<std::size_t>(found - outputs_.begin());
    }
    const std::vector<Toplevel> windows =
        toplevels_ ? toplevels_->seen(outputs_) : std::vector<Toplevel>{};
    const std::optional<std::size_t> video = wlr::videoOutput(outputs_.size(), pointerOn, windows);
    if (!video) {
        throw NoVideoOutput(noVideoOutput(outputs_.size()));
    }
    return *outputs_[*video];
}

std::optional<Size> WlrWayland::logicalSizeOf(std::string_view name) const {
    const auto found = std::ranges::find_if(
        outputs_, [name](const std::unique_ptr<Output>& output) { return output->name == name; });
    if (found == outputs_.end()) {
        return std::nullopt;
    }
    return (*found)->layout.logical;
}

int WlrWayland::descriptor() const {
    return wl_display_get_fd(display_);
}

void WlrWayland::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                          const char* interface, std::uint32_t version) {
    auto* self = static_cast<WlrWayland*>(data);
    const std::string_view id(interface);
    if (id == wl_output_interface.name) {
        auto output = std::make_unique<Output>();
        output->owner = self;
        output->global = name;
        output->version = std::min(version, outputMax);
        output->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, output->version));
        wl_output_add_listener(output->output, &Listeners::output, output.get());
        if (self->xdgManager_ != nullptr) {
            output->xdg = zxdg_output_manager_v1_get_xdg_output(self->xdgManager_, output->output);
            zxdg_output_v1_add_listener(output->xdg, &Listeners::xdgOutput, output.get());
        }
        if (self->pointer_ != nullptr) { // an output plugged in later: the pointer may go there
            self->start(*output);
        }
        self->outputs_.push_back(std::move(output));
    } else if (id == wl_seat_interface.name && self->seat_ == nullptr) {
        self->seatGlobal_ = name;
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, seatMax)));
        wl_seat_add_listener(self->seat_, &Listeners::seat, self);
    } else if (id == zwlr_virtual_pointer_manager_v1_interface.name &&
               self->pointerManager_ == nullptr && version >= virtualPointerMin) {
        self->pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, virtualPointerMin));
    } else if (id == ext_image_copy_capture_manager_v1_interface.name &&
               self->captureManager_ == nullptr) {
        self->captureManager_ = static_cast<ext_image_copy_capture_manager_v1*>(
            wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1));
    } else if (id == ext_output_image_capture_source_manager_v1_interface.name &&
               self->sourceManager_ == nullptr) {
        self->sourceManager_ =
            static_cast<ext_output_image_capture_source_manager_v1*>(wl_registry_bind(
                registry, name, &ext_output_image_capture_source_manager_v1_interface, 1));
    } else if (id == zwlr_foreign_toplevel_manager_v1_interface.name && !self->watching_ &&
               self->toplevels_ == nullptr) {
        self->toplevels_ =
            std::make_unique<Toplevels>(static_cast<zwlr_foreign_toplevel_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                 std::min(version, toplevelManagerMax))));
        zwlr_foreign_toplevel_manager_v1_add_listener(
            self->toplevels_->manager, &Listeners::toplevels, self->toplevels_.get());
    } else if (id == zxdg_output_manager_v1_interface.name && self->xdgManager_ == nullptr) {
        self->xdgManager_ = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface,
                             std::min(version, xdgOutputManagerMax)));
        for (const auto& output : self->outputs_) {
            output->xdg = zxdg_output_manager_v1_get_xdg_output(self->xdgManager_, output->output);
            zxdg_output_v1_add_listener(output->xdg, &Listeners::xdgOutput, output.get());
        }
    }
}

void WlrWayland::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WlrWayland*>(data);
    if (name == self->seatGlobal_) {
        self->changed_ = true; // no seat: nothing to move or to follow
        return;
    }
    std::erase_if(self->outputs_, [self, name](const std::unique_ptr<Output>& output) {
        if (output->global != name) {
            return false;
        }
        if (output.get() == self->chosen_) {
            self->changed_ = true;
            self->chosen_ = nullptr;
        }
        release(*output);
        return true;
    });
}

void WlrWayland::start(Output& output) {
    output.source =
        ext_output_image_capture_source_manager_v1_create_source(sourceManager_, output.output);
    output.cursor = ext_image_copy_capture_manager_v1_create_pointer_cursor_session(
        captureManager_, output.source, pointer_);
    ext_image_copy_capture_cursor_session_v1_add_listener(output.cursor, &Listeners::cursor,
                                                          &output);
}

void WlrWayland::release(Output& output) {
    if (output.cursor != nullptr) {
        ext_image_copy_capture_cursor_session_v1_destroy(output.cursor);
    }
    if (output.source != nullptr) {
        ext_image_capture_source_v1_destroy(output.source);
    }
    if (output.xdg != nullptr) {
        zxdg_output_v1_destroy(output.xdg);
    }
    if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output.output);
    } else {
        wl_output_destroy(output.output);
    }
}

zwlr_virtual_pointer_v1* WlrWayland::newPointer(const Output& output) {
    return zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(pointerManager_,
                                                                              seat_, output.output);
}

WlrWayland::Output* WlrWayland::pointerOutput() const {
    Output* found = nullptr;
    for (const auto& output : outputs_) {
        if (output->inside && (found == nullptr || output->enteredAt > found->enteredAt)) {
            found = output.get();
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

bool WlrWayland::handle() {
    if (!handleArrived(display_) || !sent()) {
        return false;
    }
    if (watching_) {
        checkLayout();
    }
    return true;
}

void WlrWayland::checkLayout() {
    if (chosen_ == nullptr || !(chosen_->layout == chosen_->started)) {
        changed_ = true;
    }
}

bool WlrWayland::sent() {
    if (!flushed(display_)) {
        fail();
        return false;
    }
    return true;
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
        virtualPointer_, now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
        static_cast<std::uint32_t>(size_.width), static_cast<std::uint32_t>(size_.height));
    zwlr_virtual_pointer_v1_frame(virtualPointer_);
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
    zwlr_virtual_pointer_v1_button(virtualPointer_, now(), code,
                                   pressed ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(virtualPointer_);
    sent();
}

} // namespace lnx::input::wlr
