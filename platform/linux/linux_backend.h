// The Linux backend's state for as long as the program runs: the X connection, shared with FLTK
// (every session the program works in has an X server, for its boxes), the ending signals taken
// into FLTK's loop, the backend's event hooks, the X server's primary monitor, the sound player,
// the armed timers, and the input path chosen for this session. The files of this backend reach
// it through backend(); nothing outside platform/linux sees it.
//
// However the process ends (the farewell, an error, a signal, the X connection lost), release()
// undoes first what the program set up outside itself: a pressed button is released and the
// input path closed (KDE's KWin script unloaded, GNOME's remote-desktop session stopped).
//
// The namespace is lnx, not linux: GCC predefines linux as a macro in its GNU dialects.
#pragma once

#include "platform/linux/fltk_event_hooks.h"
#include "platform/linux/input/input.h"
#include "platform/linux/primary_monitor.h"
#include "platform/linux/sound_player.h"
#include "platform/linux/termination_signals.h"
#include "platform/linux/timerfd_ticker.h"
#include "platform/shared/pointer_placement.h"
#include "runtime/controls.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <X11/Xlib.h>

namespace lnx {

// No X server could be reached; the message says why, in words meant for the user.
class NoDisplay : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An X server is there but did not answer in time; the message says so, in the user's words.
class DisplayNotAnswering : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Backend {
public:
    // Opens the display named by DISPLAY and hands it to FLTK, then takes the ending signals
    // into FLTK's loop; throws NoDisplay if there is no display, DisplayNotAnswering if it does
    // not answer within a few seconds.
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
    // Presses or releases the primary button through the input path, remembering which.
    void setPrimaryButton(bool pressed);
    // The program's own placement of the pointer, and where the compositor put it.
    shared::PointerPlacement& placement() { return placement_; }

    // Undoes what the program set up outside itself (a pressed button, the input path's
    // session or script), lets go of the sound without waiting for it and closes the X
    // connection, ahead of ending the process. Safe to call more than once.
    void release();

    // The X connection is gone (Xlib's I/O error): the user is told so on standard error, and
    // the process ends with exit code 1, what can still be undone undone.
    [[noreturn]] void displayLost();

private:
    [[noreturn]] void endBySignal(int signal);

    Display* display_ = nullptr;
    std::string displayName_;
    bool displayGone_ = false;
    TerminationSignals signals_; // blocked before any thread starts: the sound's, PipeWire's
    EventHooks events_;
    PrimaryMonitor primaryMonitor_;
    std::unique_ptr<input::Input> input_; // after the hooks its handlers are added to
    bool buttonHeld_ = false;
    shared::PointerPlacement placement_;
    std::map<const platform::Timer*, Ticker> timers_;
    SoundPlayer player_; // last: let go of first
};

// The running backend. Throws std::logic_error when there is none.
Backend& backend();
// The running backend, or nullptr once it is gone (controls may be destroyed after it).
Backend* currentBackend();

} // namespace lnx
