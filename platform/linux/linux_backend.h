// The Linux backend's state for as long as the program runs: the X connection, shared with FLTK
// (every session the program works in has an X server, for its boxes), the backend's event
// hooks, the X server's primary monitor, the sound player, the armed timers, and the input path
// chosen for this session. The files of this backend reach it through backend(); nothing
// outside platform/linux sees it.
//
// The namespace is lnx, not linux: GCC predefines linux as a macro in its GNU dialects.
#pragma once

#include "platform/linux/fltk_event_hooks.h"
#include "platform/linux/input/choose.h"
#include "platform/linux/input/input.h"
#include "platform/linux/linux_screen.h"
#include "platform/linux/linux_sound.h"
#include "platform/linux/timerfd_ticker.h"
#include "runtime/controls.h"

#include <map>
#include <memory>
#include <stdexcept>

#include <X11/Xlib.h>

namespace lnx {

// No X server could be reached; the message says why, in words meant for the user.
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Backend {
public:
    // Opens the display named by DISPLAY and hands it to FLTK; throws NoDisplay if there is none.
    Backend();
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;
    Backend(Backend&&) = delete;
    Backend& operator=(Backend&&) = delete;

    [[nodiscard]] Display* display() const { return display_; }
    EventHooks& events() { return events_; }
    // The X server's primary monitor, where the boxes are centred.
    PrimaryMonitor& primaryMonitor() { return primaryMonitor_; }
    SoundPlayer& player() { return player_; }
    // Keyed by the control; std::map keeps each ticker where it is, so its address can be the
    // data FLTK hands back to its callback.
    std::map<const platform::Timer*, Ticker>& timers() { return timers_; }

    // What the input paths are offered to choose themselves (input/choose.h).
    input::Desktop desktop() { return {display_, &events_, &primaryMonitor_}; }
    // The input path chosen for this session; set once, before the program starts.
    void useInput(std::unique_ptr<input::Input> input) { input_ = std::move(input); }
    // Throws std::logic_error before an input path was chosen.
    input::Input& input();
    // Whether one was: the boxes that tell why none could be are shown before.
    [[nodiscard]] bool hasInput() const { return input_ != nullptr; }

    // Stops the sound and closes the X connection, ahead of ending the process. Safe to call
    // more than once.
    void release();

private:
    Display* display_ = nullptr;
    EventHooks events_;
    PrimaryMonitor primaryMonitor_;
    std::unique_ptr<input::Input> input_; // after the hooks its handlers are added to
    std::map<const platform::Timer*, Ticker> timers_;
    SoundPlayer player_; // last: stopped first, while everything it could need still exists
};

// The running backend. Throws std::logic_error when there is none.
Backend& backend();
// The running backend, or nullptr once it is gone (controls may be destroyed after it).
Backend* currentBackend();

} // namespace lnx
