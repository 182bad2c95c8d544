// KDE Plasma's input, watched from FLTK's loop: KWin's Wayland connection for the moves and the
// clicks, and the session bus for the script's reports of the pointer.
//
// Both are opened before the program shows anything and kept until the process ends. KWin
// going away, the script unloaded from outside and a change of the primary output's layout all
// make the reads fail from then on, and the clicks are dropped: the next tick deactivates, as
// for a move.
//
// Implemented:
//  [X] the offer: a Wayland sign, a KDE desktop, KWin on the session bus; the grant's absence
//      said with how to get one.
//  [X] the pointer read (KWin's global logical coordinates less the primary output's place),
//      moved and clicked, each after handling what has arrived on both connections.
// Not implemented:
//  [ ] KWin's screen cast as the reader: Plasma 6 serves it only when it composites with
//      OpenGL, and the script needs no grant at all.
#include "platform/linux/input/kde/kde_input.h"

#include "platform/linux/input/kde/kde_grant.h"
#include "platform/linux/input/kde/kwin_cursor_script.h"
#include "platform/linux/input/kde/kwin_wayland.h"
#include "platform/linux/input/sd_bus.h"
#include "platform/linux/input/wayland_signs.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

#include <FL/Fl.H>

namespace lnx::input::kde {
namespace {

// Linux's input event code of the left button: KWin takes evdev codes.
constexpr std::uint32_t buttonLeft = 0x110;
// How long a check that the script is still loaded holds: a tick reads the pointer twice,
// and one round trip to KWin a tick finds an unloaded script by the next tick.
constexpr std::chrono::milliseconds loadedCheckHolds{1000};

bool kdeDesktop() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    std::string_view list = desktops != nullptr ? desktops : "";
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(':'), list.size());
        if (list.substr(0, end) == "KDE") {
            return true;
        }
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return false;
}

std::string noGrant() {
    return "Verrimot needs KDE Plasma's permission to move the pointer and click, which KDE "
           "Plasma gives to programs named by an entry of its applications menu. Install "
           "Verrimot's package, whose menu entry has it, or run \"verrimot --allow-on-kde\" once "
           "to add such an entry for this copy of Verrimot (" +
           shown(thisProgram().value_or("this program")) +
           ") to your own applications; then start Verrimot again.";
}

class KdeInput final : public Input {
public:
    KdeInput(std::unique_ptr<KwinWayland> wayland, Bus bus)
        : wayland_(std::move(wayland))
        , script_(std::move(bus)) {
        wayland_->authenticate("Verrimot", "to keep a video playing by clicking its \"Are You "
                                           "Still Watching?\" button");
        checked_ = std::chrono::steady_clock::now();
        Fl::add_fd(wayland_->descriptor(), FL_READ, onWaylandReadable, this);
        Fl::add_fd(script_.descriptor(), FL_READ, onBusReadable, this);
    }

    ~KdeInput() override {
        Fl::remove_fd(script_.descriptor());
        if (watchingWayland_) {
            Fl::remove_fd(wayland_->descriptor());
        }
    }
    KdeInput(const KdeInput&) = delete;
    KdeInput& operator=(const KdeInput&) = delete;
    KdeInput(KdeInput&&) = delete;
    KdeInput& operator=(KdeInput&&) = delete;

    bool cursorPosition(platform::Point& point) override {
        dispatch();
        const auto now = std::chrono::steady_clock::now();
        if (now - checked_ >= loadedCheckHolds) {
            script_.checkLoaded();
            checked_ = now;
        }
        const auto& position = script_.position();
        if (!live() || !position) {
            return false;
        }
        const Area primary = wayland_->primary();
        point = {position->x - primary.x, position->y - primary.y};
        return true;
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        dispatch();
        if (!live()) {
            return false;
        }
        const Area primary = wayland_->primary();
        wayland_->moveTo(x + primary.x, y + primary.y);
        return true;
    }

    void setPrimaryButton(bool pressed) override {
        dispatch();
        if (live()) {
            wayland_->button(buttonLeft, pressed);
        }
    }

    Size primaryMonitor() override {
        const Area primary = wayland_->primary();
        return {primary.width, primary.height};
    }

private:
    static void onWaylandReadable(int, void* self) { static_cast<KdeInput*>(self)->dispatch(); }
    static void onBusReadable(int, void* self) { static_cast<KdeInput*>(self)->script_.dispatch(); }

    [[nodiscard]] bool live() const { return wayland_->current() && script_.live(); }

    // What has arrived but not yet been handled is handled first, so that a move or KWin's
    // going that came in just now counts.
    void dispatch() {
        wayland_->dispatch();
        script_.dispatch();
        // A connection that has hung up stays readable: FLTK would call back without end.
        if (watchingWayland_ && !wayland_->current()) {
            Fl::remove_fd(wayland_->descriptor());
            watchingWayland_ = false;
        }
    }

    std::unique_ptr<KwinWayland> wayland_;
    CursorScript script_;
    std::chrono::steady_clock::time_point checked_;
    bool watchingWayland_ = true;
};

} // namespace

Offer offer(const Desktop& desktop) {
    if (!kdeDesktop() || !waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    Bus bus;
    try {
        bus = openSessionBus();
    } catch (const OpenError&) {
        return Offer::notHere(); // no session bus: nothing there can be KWin's
    }
    if (!nameHasOwner(bus.get(), "org.kde.KWin")) {
        return Offer::notHere();
    }
    try {
        auto wayland = std::make_unique<KwinWayland>();
        if (!wayland->offersFakeInput()) {
            return Offer::failed(noGrant());
        }
        return Offer::opened(std::make_unique<KdeInput>(std::move(wayland), std::move(bus)));
    } catch (const OpenError& error) {
        return Offer::failed(
            "Verrimot cannot use KDE Plasma's Wayland session: " + std::string(error.what()) + ".");
    }
}

} // namespace lnx::input::kde
