// The Wayland side of the wlroots path: a virtual pointer bound to one output for the moves and
// the clicks (zwlr_virtual_pointer_v1, version 2), and a cursor session of image copy capture on
// every output for where the pointer is (ext_image_copy_capture_cursor_session_v1 on an output
// source; no frame is ever captured).
//
// wlroots has no primary output. The one the program works on shows the video
// (wlr_video_output.h): the output the pointer is on when it starts, else the output of the
// activated full-screen window (zwlr_foreign_toplevel_manager_v1), else the only one. Moves and
// positions are in that output's device pixels, and its size is the screen the program
// measures.
//
// Once open, it is a Wayland connection like KDE Plasma's path's (wayland_connection.h),
// dispatched from FLTK's loop when the owner watches it. Each request is flushed at once: the
// program may sleep for seconds after a click.
#pragma once

#include "platform/linux/input/wayland_connection.h"
#include "platform/linux/input/wayland_outputs.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_registry;
struct wl_seat;
struct wl_pointer;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace lnx::input::wlr {

// The compositor has several outputs and says of none that it shows the video; what() is what
// the user is told.
class NoVideoOutput : public OpenError {
public:
    using OpenError::OpenError;
};

class WlrWayland final : public WaylandConnection {
public:
    // Connects to the display WAYLAND_DISPLAY names, binds what the path needs and opens the
    // cursor sessions; throws OpenError when the compositor cannot be reached, does not answer,
    // or gives no usable output, and NoVideoOutput when it cannot tell which output shows the
    // video.
    WlrWayland();
    ~WlrWayland() override;
    WlrWayland(const WlrWayland&) = delete;
    WlrWayland& operator=(const WlrWayland&) = delete;
    WlrWayland(WlrWayland&&) = delete;
    WlrWayland& operator=(WlrWayland&&) = delete;

    // The output the program works on: its name ("HEADLESS-1", "eDP-1") and its size in device
    // pixels, as they were at the start.
    [[nodiscard]] const std::string& outputName() const { return name_; }
    [[nodiscard]] Size size() const { return size_; }
    // Whether that output is still there.
    [[nodiscard]] bool outputThere() const { return chosen_ != nullptr; }
    // The logical size (xdg-output's: device pixels over the scale) of the output of that name
    // as it is now, if there is one.
    [[nodiscard]] std::optional<Size> logicalSizeOf(std::string_view name) const;
    // False once the connection is gone, or that output has gone or changed its mode, scale or
    // logical size: the click point taken in the old layout is no particular spot of the new one.
    [[nodiscard]] bool current() const { return live() && !changed_; }

    // Where the pointer is on the output, in its device pixels: the last position its cursor
    // session gave, also after a leave with the pointer seen on no other output (a player hiding
    // the pointer: the compositor then says nothing until it shows again); nothing before a
    // first position, or while another output's session has the pointer.
    [[nodiscard]] std::optional<platform::Point> position() const;

    // To a point of the output, in its device pixels; false for a point off it. Until the
    // compositor says where the pointer went, that point is where it is.
    bool moveTo(std::int32_t x, std::int32_t y);
    // Returns once the compositor has said where the last move put the pointer (true), or has
    // had a few frames' time to (false): the pointer did not move, the window under it hides it,
    // or the compositor has gone, which the next read tells.
    bool moveSettled();
    // The evdev button code (BTN_LEFT) pressed or released.
    void button(std::uint32_t code, bool pressed);

    struct Output;
    struct Toplevels;

private:
    friend struct Listeners;

    void global(wl_registry* registry, std::uint32_t name, std::string_view id,
                std::uint32_t version) override;
    void globalRemoved(std::uint32_t name) override;
    // A change of the chosen output's layout, or its going, once it is chosen.
    void handled() override;
    // A round trip of the start or of a move; throws OpenError naming what was asked for.
    void step(const char* what);
    void start(Output& output);
    [[nodiscard]] Output* pointerOutput() const;
    Output& videoOutput();
    zwlr_virtual_pointer_v1* newPointer(const Output& output);

    // In the reverse order of their going: what was made from an object goes before it.
    WaylandObject<zwlr_virtual_pointer_manager_v1> pointerManager_;
    WaylandObject<ext_image_copy_capture_manager_v1> captureManager_;
    WaylandObject<ext_output_image_capture_source_manager_v1> sourceManager_;
    WaylandObject<wl_seat> seat_;
    std::uint32_t seatGlobal_ = 0;
    WaylandObject<wl_pointer> pointer_;
    WaylandOutputs outputs_; // of the kind Output
    WaylandObject<zwlr_virtual_pointer_v1> virtualPointer_;
    std::unique_ptr<Toplevels> toplevels_; // while the output is chosen, if the compositor has it
    Output* chosen_ = nullptr;             // nullptr once it has gone
    std::string name_;
    Size size_;
    bool watching_ = false; // the output is chosen, and a change of it counts
    bool changed_ = false;
    std::uint64_t enters_ = 0;  // the cursor sessions' enters, counted: the last one is where it is
    std::uint64_t reports_ = 0; // the cursor sessions' enters, leaves and positions, counted
    std::uint64_t reportsBeforeMove_ = 0;
};

} // namespace lnx::input::wlr
