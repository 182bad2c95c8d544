// KWin's Wayland side of KDE Plasma's path: org_kde_kwin_fake_input for the moves and the
// clicks, and the outputs (xdg-output's logical geometry, kde_output_order_v1's primary one) for
// the screen the program measures.
//
// KWin offers fake input only to a program its applications menu names with that permission
// (kde_grant.h); to any other client the global is simply not there. Nothing is sent before
// authenticate(), without which KWin ignores every request.
//
// Once open, it is a connection like the others (connection.h): dispatched from FLTK's loop when
// the owner watches it, reading and handling what has arrived without ever blocking. Each request
// is flushed at once: the program may sleep for seconds after a click.
#pragma once

#include "platform/linux/input/connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_callback;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct kde_output_order_v1;
struct org_kde_kwin_fake_input;

namespace lnx::input::kde {

// An area in KWin's global logical coordinates, the ones fake input's absolute motion and
// KWin's own idea of the pointer use.
struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Area&) const = default;
};

class KwinWayland final : public Connection {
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
    // The evdev button code (BTN_LEFT) pressed or released.
    void button(std::uint32_t code, bool pressed);

protected:
    [[nodiscard]] int descriptor() const override;
    // Reads and handles whatever has arrived, without blocking; flushes what is queued.
    bool handle() override;

private:
    struct Output;
    friend struct Listeners;

    static void onGlobal(void* self, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);
    static void onGlobalRemove(void* self, wl_registry* registry, std::uint32_t name);
    static void onSynced(void* self, wl_callback* callback, std::uint32_t data);
    void addXdgOutput(Output& output);
    [[nodiscard]] const Output* primaryOutput() const;
    void checkLayout();
    // After requests were queued: writes them out; false, and the connection failed, if it is
    // gone.
    bool sent();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_callback* sync_ = nullptr;
    int syncRound_ = 0;
    bool started_ = false;
    zxdg_output_manager_v1* xdgManager_ = nullptr;
    kde_output_order_v1* orderObject_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::string> order_;
    std::vector<std::string> pendingOrder_;
    Area primary_;
    std::string primaryName_;
    bool watching_ = false; // the primary output is known, and a change of it counts
    bool changed_ = false;
};

} // namespace lnx::input::kde
