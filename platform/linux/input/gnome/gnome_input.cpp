// GNOME's remote-desktop input, watched from FLTK's loop.
//
// One remote-desktop session, with a screen cast of every monitor for reading the pointer back,
// is opened before the program shows anything and kept until the process ends. A cast costs
// mutter a whole frame each time it sends one (docs/architecture.md: what it costs), so the
// casts are paused while nothing happens: mutter's idle monitor says when input comes, and the
// casts then run until they have settled where the pointer went (pointer_tracker.h). A tick
// where nobody touched anything costs mutter no frame; every ten seconds the casts look once,
// for input the idle monitor could not tell from the program's.
//
// The casts' frames and the idle monitor's signals are handled from FLTK's loop, and again before
// each read, move and press. A read that finds input not yet settled waits for the casts (a few
// tens of milliseconds, up to a second for a pointer a window hides, seconds where mutter is slow
// to paint), and starts again a cast whose first frame was lost. Before a press the program
// waits for one answer of mutter's, so that the signal of any input mutter has handled by then
// has come; a press that finds input newer than the read it follows is not made, and its release
// with it: the next tick sees where the pointer went instead of clicking there.
//
// Once mutter has closed the session, a stream has stopped or mutter's monitors have changed in
// a way the watch cannot follow (monitor_layout.h), reads fail and clicks are dropped: the next
// tick finds the position gone and deactivates, as it does for a move.
//
// Implemented:
//  [X] the offer: a Wayland sign, and mutter's interfaces on the session bus; without an X
//      display, the same question of the bus alone tells whether the session is GNOME's.
//  [X] the pointer read from every monitor's cast, moved on the primary's, clicked; the primary
//      monitor's size as its cast has it.
//  [X] X pixels per logical pixel on the monitor a box opens on (the primary one), for the
//      boxes: from its scale (mutter's DisplayConfig, read when the path opened), its device
//      pixels and Xwayland's monitor.
//  [X] GNOME Shell's overview left before a box shows, so that the box has the keyboard.
// Not implemented:
//  [ ] the xdg-desktop-portal's remote desktop: it asks the user's permission on every start.
//  [ ] following monitors that come or go: the watch ends instead.
#include "platform/linux/input/gnome/gnome_input.h"

#include "platform/linux/input/gnome/display_config.h"
#include "platform/linux/input/gnome/idle_monitor.h"
#include "platform/linux/input/gnome/pointer_tracker.h"
#include "platform/linux/input/gnome/remote_desktop.h"
#include "platform/linux/input/gnome/shell_overview.h"
#include "platform/linux/input/pipewire_connection.h"
#include "platform/linux/input/pipewire_cursor_stream.h"
#include "platform/linux/input/sd_bus.h"
#include "platform/linux/input/wayland_signs.h"
#include "platform/linux/timerfd_alarm.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lnx::input::gnome {
namespace {

// How long a read waits for the casts beyond the time input takes to settle, before it takes
// them for stopped: as long as a call to mutter may take, since mutter painting without a GPU on
// a busy machine can stand still for seconds.
constexpr std::chrono::seconds castsLate = answerLimit;
// How often running casts are looked at again while they wait for a frame that has not come.
constexpr std::chrono::milliseconds recheck{250};
// The least wait for a look that is due, so that a look that finds itself a little early does
// not spin until it is.
constexpr std::chrono::milliseconds lookSlack{5};
// How long the read-back of the program's own placement waits for the casts to show it.
constexpr std::chrono::milliseconds placementShown{150};

std::string ownerOf(BusConnection& bus, const char* name) {
    std::optional<std::string> owner = bus.nameOwner(name);
    if (!owner) {
        throw OpenError(std::string("mutter offers no ") + name + " on the session bus");
    }
    return *owner;
}

std::vector<std::string> castOrder(const MonitorLayout& layout) {
    // The primary monitor's first: the pointer is moved on its stream.
    std::vector<std::string> connectors{primaryOf(layout)->connector};
    for (const Monitor& monitor : layout) {
        if (!monitor.primary) {
            connectors.push_back(monitor.connector);
        }
    }
    return connectors;
}

class GnomeInput final : public Input {
public:
    explicit GnomeInput(std::unique_ptr<BusConnection> bus)
        : bus_(std::move(bus))
        , display_(*bus_, ownerOf(*bus_, "org.gnome.Mutter.DisplayConfig"),
                   [this](LayoutChange change) { layoutChanged(change); })
        , tracker_(display_.layout().size(), 0)
        , remote_(*bus_, castOrder(display_.layout()))
        , idle_(*bus_, ownerOf(*bus_, "org.gnome.Mutter.IdleMonitor"),
                [this](Clock::time_point at) { tracker_.input(at); }) {
        const std::vector<std::uint32_t> nodes = remote_.streamNodes();
        for (std::size_t cast = 0; cast < nodes.size(); ++cast) {
            casts_.push_back(std::make_unique<CursorStream>(
                pipewire_, nodes[cast],
                [this, cast](std::optional<Position> position, Clock::time_point recorded) {
                    tracker_.seen(cast, position, recorded);
                }));
        }
        castsAsNeeded();
        bus_->watch([this] { castsAsNeeded(); });
        pipewire_.watch([this] { castsAsNeeded(); });
    }

    bool cursorPosition(platform::Point& point) override {
        dispatch();
        const std::optional<PointerTracker::Answer> answer =
            settled(std::max(tracker_.settlesBy(), Clock::now()) + castsLate);
        answered_ = Clock::now();
        return onPrimary(answer, point);
    }

    bool moveCursor(std::int32_t x, std::int32_t y) override {
        dispatch();
        if (!live()) {
            return false;
        }
        tracker_.placed({x, y});
        idle_.ownInputComing();
        remote_.movePointer(x, y);
        idle_.ownInputSent([this](Clock::time_point handled) {
            tracker_.input(handled);
            castsAsNeeded();
        });
        castsAsNeeded();
        return true;
    }

    // The casts show the placement a few tens of milliseconds after mutter has handled it. A
    // pointer that the window under it hides they do not show at all: after a short wait there
    // is no reading then (the start is not held up for the second a hidden pointer takes to
    // settle), and the pointer is where it was put.
    bool placedPosition(platform::Point& point) override {
        idle_.catchUp(); // mutter's word that it handled the placement has come with this
        dispatch();
        return onPrimary(settled(Clock::now() + placementShown), point);
    }

    void setPrimaryButton(bool pressed) override {
        if (!pressed) {
            if (std::exchange(pressWithheld_, false)) {
                return;
            }
            remote_.setPrimaryButton(false);
            idle_.ownInputSent();
            return;
        }
        // Input that came after the position was read may have moved the pointer from it. mutter
        // may have handled some that it has not told yet: while a video plays it handles input
        // between the frames it paints, each some milliseconds of work.
        dispatch();
        idle_.catchUp();
        dispatch();
        const std::optional<Clock::time_point> input = idle_.lastInput();
        if (input && *input > answered_) {
            pressWithheld_ = true;
            return;
        }
        idle_.ownInputComing();
        remote_.setPrimaryButton(true);
    }

    // The screen cast's pixels, which on a fractionally scaled monitor are its device pixels
    // while Xwayland's screen is its logical size.
    Size primaryMonitor() override { return casts_.front()->size(); }

    // The boxes open on Xwayland's primary monitor (boxesOutput()'s default), which mutter marks
    // as its own primary one is: the one the program works on, or, once another is the primary
    // one, that one, where the farewell goes.
    //
    // A logical pixel is scale device pixels of the monitor (of its cast, for the primary one);
    // Xwayland's monitor may be the logical size (the logical layout: mutter scales X clients
    // itself), the device pixels (the physical layout at an integer scale), or the logical size
    // times the scale rounded up (xwayland-native-scaling, always so on GNOME 51). The scale is
    // the one the path opened with: a change of it ends the watch (monitor_layout.h).
    double xPixelsPerLogicalPixel(const XMonitor& xMonitor) override {
        const MonitorLayout& layout = display_.layout();
        const Monitor* primary = primaryOf(layout);
        const auto named = std::find_if(layout.begin(), layout.end(), [&](const Monitor& m) {
            return m.connector == xMonitor.name;
        });
        const Monitor* monitor = named != layout.end() ? &*named : primary;
        if (monitor == nullptr) {
            return 1.0;
        }
        const bool turned = (monitor->transform & 1) != 0;
        const int deviceWidth = monitor == primary ? casts_.front()->size().width
                                : turned           ? monitor->height
                                                   : monitor->width;
        return deviceWidth > 0 && xMonitor.width > 0 && monitor->scale > 0
                   ? xMonitor.width * monitor->scale / deviceWidth
                   : 1.0;
    }

    void beforeBoxShows() override { leaveOverview(*bus_); }

private:
    // Where the casts say the pointer is, waiting for them until the deadline where input came
    // that they have not settled yet; nothing where they did not settle it by then, or stopped,
    // or PipeWire went. A cast whose first frame was lost is started again meanwhile.
    std::optional<PointerTracker::Answer> settled(Clock::time_point deadline) {
        PointerTracker::Answer answer = tracker_.answer(Clock::now());
        if (answer.where != PointerTracker::Where::unsettled || !live()) {
            return answer;
        }
        const auto shown = [this, &answer] {
            answer = tracker_.answer(Clock::now());
            return answer.where != PointerTracker::Where::unsettled;
        };
        bool settledInTime = false;
        try {
            for (;;) {
                const Clock::time_point now = Clock::now();
                if (now >= deadline) {
                    break;
                }
                const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
                    std::min<Clock::duration>(deadline - now, recheck));
                if (pipewire_.waitFor(shown, slice)) {
                    settledInTime = true;
                    break;
                }
                startSilentCastsAgain();
            }
        } catch (const OpenError&) {
            castsAsNeeded();
            return std::nullopt; // PipeWire went: no reading
        }
        castsAsNeeded();
        if (!settledInTime) {
            return std::nullopt;
        }
        return answer;
    }

    void startSilentCastsAgain() {
        const Clock::time_point now = Clock::now();
        for (const auto& cast : casts_) {
            cast->startAgainIfSilent(now);
        }
    }

    bool onPrimary(const std::optional<PointerTracker::Answer>& answer, platform::Point& point) {
        if (!live() || !answer || answer->where != PointerTracker::Where::primary) {
            return false;
        }
        point = {answer->position.x, answer->position.y};
        return true;
    }

    [[nodiscard]] bool live() const {
        return remote_.live() && pipewire_.live() && idle_.live() && !layoutEnded_ &&
               std::all_of(casts_.begin(), casts_.end(),
                           [](const auto& cast) { return cast->current(); });
    }

    // What has arrived but not yet been handled (FLTK calls the watches only between events) is
    // handled first, so that a Closed or input that came in just now counts.
    void dispatch() {
        bus_->dispatch();
        pipewire_.dispatch();
        castsAsNeeded();
    }

    void layoutChanged(LayoutChange change) {
        if (change == LayoutChange::ended) {
            layoutEnded_ = true;
        } else if (change == LayoutChange::moved) {
            tracker_.input(Clock::now()); // mutter may have moved the pointer with its monitor
        }
    }

    // Starts the casts when input needs settling, and pauses them once it has.
    void castsAsNeeded() {
        if (!live()) {
            // The watch is over. The casts that still stream are paused, so that they cost
            // mutter nothing while the farewell waits; one whose monitor has gone is left alone:
            // mutter 48 crashes, and the session with it, when the stream of a monitor it took
            // away is paused or started again.
            for (const auto& cast : casts_) {
                if (cast->current()) {
                    cast->setActive(false);
                }
            }
            castsRunning_ = false;
            recheck_.clear();
            return;
        }
        const Clock::time_point now = Clock::now();
        const bool needed = tracker_.needsCasts(now);
        if (needed && castsRunning_) {
            startSilentCastsAgain();
        }
        if (needed != castsRunning_) {
            castsRunning_ = needed;
            for (const auto& cast : casts_) {
                cast->setActive(needed);
            }
            if (needed) {
                tracker_.resumed(now);
            }
        }
        if (needed) {
            // Paused again by the loop once settled, though nothing else comes.
            recheck_.setAt(std::max(tracker_.settlesBy(), now + recheck));
        } else if (const std::optional<Clock::time_point> look = tracker_.nextLook()) {
            recheck_.setAt(std::max(*look, now + lookSlack));
        } else {
            recheck_.clear();
        }
    }

    // Before the parts whose handlers set them, which run as soon as the bus is dispatched.
    bool layoutEnded_ = false;
    bool castsRunning_ = true; // streams start streaming
    bool pressWithheld_ = false;
    Clock::time_point answered_{}; // when the pointer was last read

    std::unique_ptr<BusConnection> bus_;
    DisplayConfig display_;
    PointerTracker tracker_; // before the parts that report to it
    RemoteDesktop remote_;
    IdleMonitor idle_;
    PipeWire pipewire_;
    std::vector<std::unique_ptr<CursorStream>> casts_;
    // Last: it calls back into the parts above, and goes first.
    Alarm recheck_{[this] { castsAsNeeded(); }};
};

// The session bus, where mutter offers its remote desktop on it; else nothing: the session is
// not GNOME's (or it has no session bus, on which nothing can be GNOME's).
std::unique_ptr<BusConnection> mutterBus() {
    return sessionBusWhere(RemoteDesktop::offeredOn);
}

} // namespace

Offer offer(const Desktop& desktop) {
    if (!waylandSign(desktop.display)) {
        return Offer::notHere();
    }
    std::unique_ptr<BusConnection> bus = mutterBus();
    if (!bus) {
        return Offer::notHere();
    }
    try {
        return Offer::opened(std::make_unique<GnomeInput>(std::move(bus)));
    } catch (const OpenError& error) {
        return Offer::failed(
            "Verrimot cannot use GNOME's remote desktop: " + std::string(error.what()) + ".");
    }
}

Recognition recognise() {
    return {mutterBus() ? Recognition::Answer::here : Recognition::Answer::notHere};
}

} // namespace lnx::input::gnome
