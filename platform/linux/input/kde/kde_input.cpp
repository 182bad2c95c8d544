// KDE Plasma's input, watched from FLTK's loop: KWin's Wayland connection for the moves and the
// clicks, and the session bus for the script's reports of the pointer.
//
// Both are opened before the program shows anything and kept until the process ends. KWin
// going away, either connection failing, the script unloaded from outside and a change of the
// primary output's layout all make the reads fail from then on, and the clicks are dropped: the
// next tick deactivates, as for a move.
//
// Implemented:
//  [X] the offer: a Wayland sign, a KDE desktop, KWin on the session bus; the grant's absence
//      said with how to get one. Without an X display, the desktop and the bus alone tell
//      whether the session is KDE Plasma's.
//  [X] the pointer read (KWin's global logical coordinates less the primary output's place),
//      moved and clicked; what arrived on either connection before the tick's wake has been
//      handled by then, as the loop handles both before the timers.
// Not implemented:
//  [ ] KWin's screen cast as the reader: Plasma 6 serves it only when it composites with
//      OpenGL, and the script needs no grant at all.
#include "platform/linux/input/kde/kde_input.h"

#include "platform/linux/input/kde/kde_grant.h"
#include "platform/linux/input/kde/kwin_cursor_script.h"
#include "platform/linux/input/kde/kwin_wayland.h"
#include "platform/linux/input/sd_bus.h"
#include "platform/linux/input/wayland_outputs.h"
#include "platform/linux/input/wayland_signs.h"

#include <chrono>
#include <linux/input-event-codes.h>
#include <memory>
#include <string>
#include <vector>

namespace lnx::input::kde {
namespace {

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
    KdeInput(std::unique_ptr<KwinWayland> wayland, std::unique_ptr<BusConnection> bus)
        : wayland_(std::move(wayland))
        , script_(std::move(bus)) {
        wayland_->authenticate("Verrimot", "to keep a video playing by clicking its \"Are You "
                                           "Still Watching?\" button");
        wayland_->watch([this] { sendHeldButtons(); });
        script_.bus().watch([this] { sendHeldButtons(); });
    }

    // Asks neither connection for what may have come: both are watched from the loop, which
    // handles what reached them before the tick's wake ahead of the tick (they are watched
    // before the program starts its timer), so a move or KWin's going counts at this read.
    bool cursorPosition(platform::Point& point) override {
        // Answered within a millisecond; the click that follows this read waits for it.
        script_.askLoaded();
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

    // The script's report of the placement comes over the bus, behind whatever KWin sent there
    // before: once KWin has handled the motion (a round trip on its display), the answer to a
    // question asked on the bus after that comes behind the report.
    bool placedPosition(platform::Point& point) override {
        return placementReported() && cursorPosition(point);
    }

    // A click goes out once KWin has said that the script read just now is still loaded: a
    // script unloaded since would not have reported a move, and the click could land where the
    // user has taken the pointer. Until then it is held (only the latest click), and dropped
    // if the answer is no. The answer comes a millisecond after the read, to the bus's watch.
    void setPrimaryButton(bool pressed) override {
        if (!live()) {
            return;
        }
        if (!script_.answerPending()) {
            wayland_->button(BTN_LEFT, pressed);
            return;
        }
        if (pressed) {
            held_.clear();
        }
        held_.push_back(pressed);
    }

    Size primaryMonitor() override {
        const Area primary = wayland_->primary();
        return {primary.width, primary.height};
    }

    // The boxes open on the primary output, the one the program works on or, once another is
    // the primary one, that one, where the farewell goes; KWin's Xwayland need not mark it as
    // its primary monitor.
    [[nodiscard]] std::string boxesOutput() const override { return wayland_->primaryNow(); }

    // On a scaled output KWin lets X clients scale themselves: Xwayland's monitor is then the
    // output's device pixels, its logical size times the scale (at 175 %, 1920 X pixels for
    // 1097 logical ones). Where KWin scales X clients itself, the two sizes are the same.
    double xPixelsPerLogicalPixel(const XMonitor& xMonitor) override {
        const Area logical = wayland_->outputNamed(xMonitor.name).value_or(wayland_->primary());
        return input::xPixelsPerLogicalPixel(xMonitor, logical.width);
    }

private:
    [[nodiscard]] bool live() const { return wayland_->current() && script_.live(); }

    // False when KWin has gone or fell silent: then there is no reading to take.
    bool placementReported() {
        try {
            wayland_->roundTrip(answerLimit);
            for (int question = 0; question < 2; ++question) {
                // An answer still awaited may be to a question asked before the motion.
                script_.askLoaded();
                script_.bus().waitUntil([this] { return !script_.answerPending(); }, answerLimit,
                                        "KWin did not answer");
            }
            return true;
        } catch (const OpenError&) {
            return false;
        }
    }

    // What has arrived but not yet been handled is handled first, so that KWin's going that
    // came in just now counts before the program's placement.
    void dispatch() {
        wayland_->dispatch();
        script_.bus().dispatch();
        sendHeldButtons();
    }

    void sendHeldButtons() {
        if (held_.empty() || script_.answerPending()) {
            return;
        }
        if (live()) {
            for (const bool pressed : held_) {
                wayland_->button(BTN_LEFT, pressed);
            }
        }
        held_.clear();
    }

    std::unique_ptr<KwinWayland> wayland_;
    CursorScript script_;
    std::vector<bool> held_; // presses and releases waiting for KWin's answer
};

// The session bus, where the desktop is KDE and KWin is on the bus; else nothing: the session
// is not KDE Plasma's (or it has no session bus, on which nothing can be KWin's).
std::unique_ptr<BusConnection> kwinBus() {
    if (!currentDesktopIs("KDE")) {
        return nullptr;
    }
    return sessionBusWhere([](BusConnection& bus) { return bus.nameHasOwner("org.kde.KWin"); });
}

} // namespace

Offer offer(const Desktop& desktop) {
    if (!waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    std::unique_ptr<BusConnection> bus = kwinBus();
    if (!bus) {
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

Recognition recognise() {
    return {kwinBus() ? Recognition::Answer::here : Recognition::Answer::notHere};
}

} // namespace lnx::input::kde
