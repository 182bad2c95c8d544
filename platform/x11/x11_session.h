// The x11 backend's state for as long as the program runs: the X connection (shared with FLTK),
// the backend's event hooks, the primary monitor, the sound player and the armed timers. The files
// of this backend reach it through session(); nothing outside platform/x11 sees it.
#pragma once

#include "platform/x11/x11_event_hooks.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_sound.h"
#include "platform/x11/x11_ticker.h"
#include "runtime/controls.h"

#include <map>
#include <stdexcept>

#include <X11/Xlib.h>

namespace x11 {

// No X server could be reached; the message says why, in words meant for the user.
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Session {
public:
    // Opens the display named by DISPLAY and hands it to FLTK; throws NoDisplay if there is none.
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    [[nodiscard]] Display* display() const { return display_; }
    [[nodiscard]] bool hasXTest() const { return hasXTest_; }
    // The physical button whose press the server turns into a primary (logical left) click,
    // read from the pointer mapping when first needed and again after the mapping changes.
    unsigned int primaryButton();
    EventHooks& events() { return events_; }
    PrimaryMonitor& primaryMonitor() { return primaryMonitor_; }
    SoundPlayer& player() { return player_; }
    // Keyed by the control; std::map keeps each ticker where it is, so its address can be the
    // data FLTK hands back to its callback.
    std::map<const platform::Timer*, Ticker>& timers() { return timers_; }

    // Stops the sound and closes the X connection, ahead of ending the process. Safe to call
    // more than once.
    void release();

private:
    Display* display_ = nullptr;
    bool hasXTest_ = false;
    unsigned int primaryButton_ = 0; // 0: to be read
    EventHooks events_;
    PrimaryMonitor primaryMonitor_;
    std::map<const platform::Timer*, Ticker> timers_;
    SoundPlayer player_; // last: stopped first, while everything it could need still exists
};

// The running session. Throws std::logic_error when there is none.
Session& session();
// The running session, or nullptr once it is gone (controls may be destroyed after it).
Session* currentSession();

} // namespace x11
