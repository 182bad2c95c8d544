// mutter's remote-desktop and screen-cast sessions, driven over sd-bus.
//
// The order is mutter's: a remote-desktop session, its SessionId, a screen-cast session linked
// to it, RecordMonitor("") for the primary monitor with cursor-mode 2 (the pointer as metadata,
// not drawn into the frames), then Start on the remote-desktop session, which starts both;
// the stream's PipeWire node is announced by a signal some 50 ms later.
//
// Implemented:
//  [X] the two sessions, started once; NotifyPointerMotionAbsolute on the stream and
//      NotifyPointerButton(BTN_LEFT), sent without waiting; Closed, an error answer and mutter
//      leaving the bus end the session's life.
// Not implemented:
//  [ ] the keyboard, the scroll wheel and other buttons: the program only clicks.
//  [ ] opening a new session once mutter closed one: the program deactivates instead.
#include "platform/linux/input/gnome/remote_desktop.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace lnx::input::gnome {
namespace {

constexpr const char* remoteDesktopName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* screenCastName = "org.gnome.Mutter.ScreenCast";
constexpr const char* remoteSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* screenCastSessionInterface = "org.gnome.Mutter.ScreenCast.Session";

// Linux's input event code of the left button: mutter takes evdev codes.
constexpr std::int32_t buttonLeft = 0x110;
// screen-cast cursor-mode "metadata": the position comes with the stream, frames carry none.
constexpr std::uint32_t cursorModeMetadata = 2;
// mutter announces the node within a few tens of milliseconds; this is for a busy machine.
constexpr std::chrono::seconds streamNodeTimeout{5};

std::string readObjectPath(sd_bus_message* reply) {
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || path == nullptr) {
        throw OpenError("mutter gave an unreadable answer");
    }
    return path;
}

} // namespace

bool RemoteDesktop::offeredOn(sd_bus* bus) {
    return nameHasOwner(bus, remoteDesktopName) && nameHasOwner(bus, screenCastName);
}

RemoteDesktop::RemoteDesktop(Bus bus)
    : bus_(std::move(bus)) {
    // Every step answers before the next one is asked: each needs the one before.
    const auto call = [this](const char* step, const char* name, const char* path,
                             const char* interface, const char* member, auto... arguments) {
        BusError error;
        sd_bus_message* answer = nullptr;
        const int result = sd_bus_call_method(bus_.get(), name, path, interface, member,
                                              error.get(), &answer, arguments...);
        Message reply(answer);
        if (result < 0) {
            throw OpenError(std::string("mutter refused to ") + step + ": " +
                            error.describe(result));
        }
        return reply;
    };

    session_ = readObjectPath(call("create a remote-desktop session", remoteDesktopName,
                                   "/org/gnome/Mutter/RemoteDesktop", remoteDesktopName,
                                   "CreateSession", nullptr)
                                  .get());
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
        screenCast_ = readObjectPath(
            call("create a screen-cast session", screenCastName, "/org/gnome/Mutter/ScreenCast",
                 screenCastName, "CreateSession", "a{sv}", 1, "remote-desktop-session-id", "s", id)
                .get());
    }
    stream_ = readObjectPath(call("record the primary monitor", screenCastName, screenCast_.c_str(),
                                  screenCastSessionInterface, "RecordMonitor", "sa{sv}", "", 1,
                                  "cursor-mode", "u", cursorModeMetadata)
                                 .get());
    // Listening before Start, so that neither the node nor an early Closed can be missed.
    watchSignals();
    call("start the session", remoteDesktopName, session_.c_str(), remoteSessionInterface, "Start",
         nullptr);
    waitForStreamNode();
}

RemoteDesktop::~RemoteDesktop() {
    watches_.clear();
    if (live_) {
        // mutter would close the session anyway once the connection goes; this says it at once.
        sd_bus_call_method(bus_.get(), remoteDesktopName, session_.c_str(), remoteSessionInterface,
                           "Stop", nullptr, nullptr, nullptr);
    }
}

void RemoteDesktop::watchSignals() {
    const auto watch = [this](const char* path, const char* interface, const char* member,
                              sd_bus_message_handler_t handler) {
        sd_bus_slot* slot = nullptr;
        const int result =
            sd_bus_match_signal(bus_.get(), &slot, nullptr, path, interface, member, handler, this);
        watches_.emplace_back(slot);
        if (result < 0) {
            BusError none;
            throw OpenError(std::string("cannot listen to mutter's ") + member +
                            " signal: " + none.describe(result));
        }
    };
    watch(session_.c_str(), remoteSessionInterface, "Closed", onClosed);
    watch(screenCast_.c_str(), screenCastSessionInterface, "Closed", onClosed);
    watch(stream_.c_str(), "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
          onStreamAdded);
    // A mutter that ends (or restarts) sends no Closed: its names leave the bus instead.
    for (const char* name : {remoteDesktopName, screenCastName}) {
        watches_.push_back(watchOwnerLeaving(bus_.get(), name, live_));
    }
}

void RemoteDesktop::waitForStreamNode() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + streamNodeTimeout;
    while (node_ == 0) {
        const int result = sd_bus_process(bus_.get(), nullptr);
        if (result < 0) {
            BusError none;
            throw OpenError("lost the session bus: " + none.describe(result));
        }
        if (!live_) {
            throw OpenError("mutter closed the remote-desktop session as it started");
        }
        if (result > 0) {
            continue; // something was handled; there may be more
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            throw OpenError("mutter did not start the screen-cast stream");
        }
        sd_bus_wait(bus_.get(),
                    static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(left).count()));
    }
    dispatch(); // what came with the node stays queued inside sd-bus otherwise
}

void RemoteDesktop::movePointer(double x, double y) {
    if (!live_) {
        return;
    }
    sent(sd_bus_call_method_async(bus_.get(), nullptr, remoteDesktopName, session_.c_str(),
                                  remoteSessionInterface, "NotifyPointerMotionAbsolute", onAnswer,
                                  this, "sdd", stream_.c_str(), x, y));
}

void RemoteDesktop::setPrimaryButton(bool pressed) {
    if (!live_) {
        return;
    }
    sent(sd_bus_call_method_async(bus_.get(), nullptr, remoteDesktopName, session_.c_str(),
                                  remoteSessionInterface, "NotifyPointerButton", onAnswer, this,
                                  "ib", buttonLeft, static_cast<int>(pressed)));
}

void RemoteDesktop::sent(int result) {
    // Written out now: the program may sleep for seconds next, and the loop only watches the
    // connection for reading.
    if (result < 0 || sd_bus_flush(bus_.get()) < 0) {
        live_ = false;
    }
}

int RemoteDesktop::descriptor() const {
    return sd_bus_get_fd(bus_.get());
}

void RemoteDesktop::dispatch() {
    for (;;) {
        const int result = sd_bus_process(bus_.get(), nullptr);
        if (result < 0) {
            live_ = false; // the connection is gone, and mutter has closed the session with it
            return;
        }
        if (result == 0) {
            return;
        }
    }
}

int RemoteDesktop::onClosed(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<RemoteDesktop*>(self)->live_ = false;
    return 0;
}

int RemoteDesktop::onStreamAdded(sd_bus_message* message, void* self, sd_bus_error*) {
    std::uint32_t node = 0;
    if (sd_bus_message_read(message, "u", &node) >= 0) {
        static_cast<RemoteDesktop*>(self)->node_ = node;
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
