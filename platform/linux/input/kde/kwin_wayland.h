// KWin's Wayland side of KDE Plasma's path: org_kde_kwin_fake_input for the moves and the
// clicks, and the outputs (xdg-output's logical geometry, kde_output_order_v1's primary one) for
// the screen the program measures.
//
// KWin offers fake input only to a program its applications menu names with that permission
// (kde_grant.h); to any other client the global is simply not there. Nothing is sent before
// authenticate(), without which KWin ignores every request.
//
// Once open, it is a Wayland connection like the wlroots path's (wayland_connection.h),
// dispatched from FLTK's loop when the owner watches it. Each request is flushed at once: the
// program may sleep for seconds after a click.
#pragma once

#include "platform/linux/input/wayland_connection.h"
#include "platform/linux/input/wayland_outputs.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_registry;
struct kde_output_order_v1;
struct org_kde_kwin_fake_input;

namespace lnx::input::kde {

class KwinWayland final : public WaylandConnection {
public:
    // Connects to the display WAYLAND_DISPLAY names and waits (briefly) for the globals and
    // the outputs; throws OpenError when KWin cannot be reached or gives no primary output.
    KwinWayland();
    ~KwinWayland() override;
    KwinWayland(const KwinWayland&) = delete;
    KwinWayland& operator=(const KwinWayland&) = delete;
    KwinWayland(KwinWayland&&) = delete;
    KwinWayland& operator=(KwinWayland&&) = delete;

    // Whether KWin offers fake input to this program: its grant.
    [[nodiscard]] bool offersFakeInput() const { return fakeInput_ != nullptr; }
    // The primary output as it was when the connection was opened.
    [[nodiscard]] Area primary() const { return primary_; }
    // The name of the output KWin has as the primary one now (xdg-output's: the connector, as
    // Xwayland names the X monitor that shows it), empty if none.
    [[nodiscard]] std::string primaryNow() const;
    // The output of that name as it is now, if there is one.
    [[nodiscard]] std::optional<Area> outputNamed(std::string_view name) const;
    // False once the connection is gone, or the primary output has changed its place or its
    // logical size (as a change of its scale or resolution does), or another output became the
    // primary one: a click point taken in the old layout is no particular spot of the new one.
    [[nodiscard]] bool current() const { return live() && !changed_; }

    void authenticate(const char* application, const char* reason);
    // Returns once KWin has handled everything sent before (a motion, say); throws OpenError
    // when it does not answer within timeout.
    void roundTrip(std::chrono::milliseconds timeout);
    void moveTo(std::int32_t x, std::int32_t y); // global logical coordinates
    // The evdev button code (BTN_LEFT) pressed or released; a press is sent with the release
    // that follows it.
    void button(std::uint32_t code, bool pressed);

private:
    friend struct Listeners;

    void global(wl_registry* registry, std::uint32_t name, std::string_view interface,
                std::uint32_t version) override;
    void globalRemoved(std::uint32_t name) override;
    // A change of the primary output's layout, once it is known.
    void handled() override;
    [[nodiscard]] const WaylandOutput* primaryOutput() const;

    WaylandObject<org_kde_kwin_fake_input> fakeInput_;
    WaylandObject<kde_output_order_v1> orderObject_;
    WaylandOutputs outputs_;
    std::vector<std::string> order_;
    std::vector<std::string> pendingOrder_;
    Area primary_;
    std::string primaryName_;
    bool watching_ = false; // the primary output is known, and a change of it counts
    bool changed_ = false;
};

} // namespace lnx::input::kde
