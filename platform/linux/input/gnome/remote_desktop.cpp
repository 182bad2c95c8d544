// mutter's remote-desktop and screen-cast sessions, driven over sd-bus.
//
// The order is mutter's: a remote-desktop session, its SessionId, a screen-cast session linked
// to it, RecordMonitor(connector) for each monitor with cursor-mode 2 (the pointer as metadata,
// not drawn into the frames), then Start on the remote-desktop session, which starts both;
// each stream's PipeWire node is announced by a signal some 50 ms later.
//
// Implemented:
//  [X] the two sessions, started once; the session's pointer made at once (NotifyPointerAxis of
//      nothing); NotifyPointerMotionAbsolute on the primary monitor's stream (twice: the hot
//      corner's barriers may hold the first) and NotifyPointerButton(BTN_LEFT), sent without
//      waiting; Closed, an error answer and mutter leaving the bus end the session's life.
// Not implemented:
//  [ ] the keyboard, the scroll wheel and other buttons: the program only clicks.
//  [ ] opening a new session once mutter closed one: the program deactivates instead.
#include "platform/linux/input/gnome/remote_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <linux/input-event-codes.h>
#include <string>
#include <utility>

namespace lnx::input::gnome {
namespace {

constexpr const char* remoteDesktopName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* screenCastName = "org.gnome.Mutter.ScreenCast";
constexpr const char* remoteSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* screenCastSessionInterface = "org.gnome.Mutter.ScreenCast.Session";

// screen-cast cursor-mode "metadata": the position comes with the stream, frames carry none.
constexpr std::uint32_t cursorModeMetadata = 2;
// mutter announces the node within a few tens of milliseconds.

std::string readObjectPath(const Message& reply) {
    const char* path = nullptr;
    if (sd_bus_message_read(reply.get(), "o", &path) < 0 || path == nullptr) {
        throw OpenError("mutter gave an unreadable answer");
    }
    return path;
}

} // namespace

bool RemoteDesktop::offeredOn(BusConnection& bus) {
    return bus.nameHasOwner(remoteDesktopName) && bus.nameHasOwner(screenCastName);
}

RemoteDesktop::RemoteDesktop(BusConnection& bus, const std::vector<std::string>& connectors)
    : bus_(bus) {
    // Every step answers before the next one is asked: each needs the one before.
    session_ = readObjectPath(bus_.call("mutter refused to create a remote-desktop session",
                                        remoteDesktopName, "/org/gnome/Mutter/RemoteDesktop",
                                        remoteDesktopName, "CreateSession"));
    {
        BusError error;
        char* id = nullptr;
        const int result =
            sd_bus_get_property_string(bus_.get(), remoteDesktopName, session_.c_str(),
                                       remoteSessionInterface, "SessionId", error.get(), &id);
        const std::unique_ptr<char, decltype(&free)> owned(id, &free);
        if (result < 0 || id == nullptr) {
            throw OpenError("mutter did not tell the remote-desktop session's id: " +
                            error.describe(result));
        }
        screenCast_ = readObjectPath(bus_.call("mutter refused to create a screen-cast session",
                                               screenCastName, "/org/gnome/Mutter/ScreenCast",
                                               screenCastName, "CreateSession", "a{sv}", 1,
                                               "remote-desktop-session-id", "s", id));
    }
    streams_.reserve(connectors.size()); // the signal handlers hold on to the streams
    for (const std::string& connector : connectors) {
        const std::string step = "mutter refused to record the monitor " + connector;
        streams_.push_back({readObjectPath(bus_.call(step, screenCastName, screenCast_.c_str(),
                                                     screenCastSessionInterface, "RecordMonitor",
                                                     "sa{sv}", connector.c_str(), 1, "cursor-mode",
                                                     "u", cursorModeMetadata)),
                            0});
    }
    // Listening before Start, so that neither a node nor an early Closed can be missed.
    watchSignals();
    bus_.call("mutter refused to start the session", remoteDesktopName, session_.c_str(),
              remoteSessionInterface, "Start");
    bus_.waitUntil(
        [this] {
            if (!live_) {
                throw OpenError("mutter closed the remote-desktop session as it started");
            }
            return std::all_of(streams_.begin(), streams_.end(),
                               [](const Stream& stream) { return stream.node != 0; });
        },
        answerLimit, "mutter did not start the screen-cast streams");
    makePointer();
}

// mutter gives a session a pointer of its own on the seat with the session's first pointer
// request. Where the seat has no other pointer (no mouse, only remote-desktop sessions, one of
// which has just ended), mutter takes the seat's pointer from every window as the last pointer
// goes and offers it again with the next one; mutter 48 gives a window the pointer on a motion
// that comes before the window has taken it again, without ever telling the window, and every
// press after is lost until the pointer leaves the window. So the session's pointer is made at
// once, with a scroll of nothing, which moves nothing and presses nothing, long before the
// first move: by then every window has taken the seat's pointer again.
void RemoteDesktop::makePointer() {
    constexpr std::uint32_t scrollFinished = 1; // NotifyPointerAxis's "finish" flag
    bus_.call("mutter refused the session's pointer", remoteDesktopName, session_.c_str(),
              remoteSessionInterface, "NotifyPointerAxis", "ddu", 0.0, 0.0, scrollFinished);
}

std::vector<std::uint32_t> RemoteDesktop::streamNodes() const {
    std::vector<std::uint32_t> nodes(streams_.size());
    std::transform(streams_.begin(), streams_.end(), nodes.begin(),
                   [](const Stream& stream) { return stream.node; });
    return nodes;
}

RemoteDesktop::~RemoteDesktop() {
    watches_.clear();
    if (live()) {
        // mutter would close the session anyway once the connection goes; this says it at once.
        bus_.send(remoteDesktopName, session_.c_str(), remoteSessionInterface, "Stop");
    }
}

void RemoteDesktop::watchSignals() {
    const auto watch = [this](const char* path, const char* interface, const char* member,
                              sd_bus_message_handler_t handler, void* data) {
        sd_bus_slot* slot = nullptr;
        const int result =
            sd_bus_match_signal(bus_.get(), &slot, nullptr, path, interface, member, handler, data);
        watches_.emplace_back(slot);
        if (result < 0) {
            BusError none;
            throw OpenError(std::string("cannot listen to mutter's ") + member +
                            " signal: " + none.describe(result));
        }
    };
    watch(session_.c_str(), remoteSessionInterface, "Closed", onClosed, this);
    watch(screenCast_.c_str(), screenCastSessionInterface, "Closed", onClosed, this);
    for (Stream& stream : streams_) {
        watch(stream.path.c_str(), "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
              onStreamAdded, &stream);
    }
    // A mutter that ends (or restarts) sends no Closed: its names leave the bus instead.
    for (const char* name : {remoteDesktopName, screenCastName}) {
        watches_.push_back(bus_.watchOwnerLeaving(name, live_));
    }
}

template <class... Arguments>
void RemoteDesktop::notify(const char* member, const char* types, Arguments... arguments) {
    if (!live()) {
        return;
    }
    if (!bus_.sent(sd_bus_call_method_async(bus_.get(), nullptr, remoteDesktopName,
                                            session_.c_str(), remoteSessionInterface, member,
                                            onAnswer, this, types, arguments...))) {
        live_ = false;
    }
}

// GNOME Shell's hot corner is two barriers along the top and left edges at the primary
// monitor's top-left corner. mutter 50 and 51 hold a slanted motion that starts on one of them
// on that barrier: from a pointer left in the corner (or, on a seat where no pointer has moved
// yet, at the origin), one jump to the click point ends on the top edge or the left edge, and
// every click would land there. The motion that was held leaves only one axis to go, and a
// motion along one axis is never held, so the same motion sent again reaches the point; where
// nothing held the first it moves nothing.
void RemoteDesktop::movePointer(double x, double y) {
    for (int motion = 0; motion < 2; ++motion) {
        notify("NotifyPointerMotionAbsolute", "sdd", streams_.front().path.c_str(), x, y);
    }
}

void RemoteDesktop::setPrimaryButton(bool pressed) {
    // mutter takes evdev button codes.
    notify("NotifyPointerButton", "ib", static_cast<std::int32_t>(BTN_LEFT),
           static_cast<int>(pressed));
}

int RemoteDesktop::onClosed(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<RemoteDesktop*>(self)->live_ = false;
    return 0;
}

int RemoteDesktop::onStreamAdded(sd_bus_message* message, void* data, sd_bus_error*) {
    std::uint32_t node = 0;
    if (sd_bus_message_read(message, "u", &node) >= 0) {
        static_cast<Stream*>(data)->node = node;
    }
    return 0;
}

int RemoteDesktop::onAnswer(sd_bus_message* message, void* self, sd_bus_error*) {
    if (sd_bus_message_is_method_error(message, nullptr) != 0) {
        static_cast<RemoteDesktop*>(self)->live_ = false;
    }
    return 0;
}

} // namespace lnx::input::gnome
