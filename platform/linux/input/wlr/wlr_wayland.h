// The Wayland side of the wlroots path: a virtual pointer bound to one output for the moves and
// the clicks (zwlr_virtual_pointer_v1, version 2), and a cursor session of image copy capture on
// every output for where the pointer is (ext_image_copy_capture_cursor_session_v1 on an output
// source; no frame is ever captured).
//
// wlroots has no primary output. The one the program works on is the output the pointer is on
// when it starts (where the user has just started the video), else the first the compositor
// announces. Moves and positions are in that output's device pixels, and its size is the
// screen the program measures.
//
// Once open, it is a connection like the others (connection.h): dispatched from FLTK's loop when
// the owner watches it, reading and handling what has arrived without ever blocking. Each request
// is flushed at once: the program may sleep for seconds after a click.
#pragma once

#include "platform/linux/input/connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_pointer;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;
struct zxdg_output_manager_v1;

namespace lnx::input::wlr {

class WlrWayland final : public Connection {
public:
    // Connects to the display WAYLAND_DISPLAY names, binds what the path needs and opens the
    // cursor sessions; throws OpenError when the compositor cannot be reached, does not answer,
    // or gives no usable output.
    WlrWayland();
    ~WlrWayland() override;
    WlrWayland(const WlrWayland&) = delete;
    WlrWayland& operator=(const WlrWayland&) = delete;
    WlrWayland(WlrWayland&&) = delete;
    WlrWayland& operator=(WlrWayland&&) = delete;

    // The output the program works on: its name ("HEADLESS-1", "eDP-1") and its size in device
    // pixels, as they were at the start.
    [[nodiscard]] const std::string& outputName() const;
    [[nodiscard]] Size size() const { return size_; }
    // Its logical size (xdg-output's) at the start: its device pixels over its scale.
    [[nodiscard]] Size logicalSize() const;
    // False once the connection is gone, or that output has gone or changed its mode, scale or
    // logical size: the click point taken in the old layout is no particular spot of the new one.
    [[nodiscard]] bool current() const { return live() && !changed_; }

    // Where the pointer is on the output, in its device pixels: the last position its cursor
    // session gave, also after a leave with the pointer seen on no other output (a player hiding
    // the pointer: the compositor then says nothing until it shows again); nothing before a
    // first position, or while another output's session has the pointer.
    [[nodiscard]] std::optional<platform::Point> position() const;

    // To a point of the output, in its device pixels; false for a point off it.
    bool moveTo(std::int32_t x, std::int32_t y);
    // The evdev button code (BTN_LEFT) pressed or released.
    void button(std::uint32_t code, bool pressed);

    struct Output;

private:
    friend struct Listeners;

    [[nodiscard]] int descriptor() const override;
    bool handle() override;
    void open();
    void close();
    static void onGlobal(void* self, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void onGlobalRemove(void* self, wl_registry* registry, std::uint32_t name);
    void start(Output& output);
    static void release(Output& output);
    void step(const char* what);
    [[nodiscard]] Output* pointerOutput() const;
    zwlr_virtual_pointer_v1* newPointer(const Output& output);
    void checkLayout();
    bool sent();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatGlobal_ = 0;
    wl_pointer* pointer_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
    zwlr_virtual_pointer_v1* virtualPointer_ = nullptr;
    ext_image_copy_capture_manager_v1* captureManager_ = nullptr;
    ext_output_image_capture_source_manager_v1* sourceManager_ = nullptr;
    zxdg_output_manager_v1* xdgManager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    const Output* chosen_ = nullptr;
    Size size_;
    bool watching_ = false; // the output is chosen, and a change of it counts
    bool changed_ = false;
    std::uint64_t enters_ = 0; // the cursor sessions' enters, counted: the last one is where it is
};

} // namespace lnx::input::wlr
