// The signals that ask a process to end (SIGTERM from a session's logout or `kill`, SIGINT from a
// terminal's Ctrl+C, SIGHUP from a closed terminal), taken into FLTK's loop: the program ends on
// them as it ends otherwise, having undone what it set up outside itself (a pressed button
// released, a compositor's session or script let go), and then ends by the signal, so that
// whoever started it sees it killed by that signal.
//
// Nothing is done in a signal handler: the signals are blocked, in every thread (the sound
// player's and PipeWire's inherit the mask, so they never take them), and read from a signalfd
// that FLTK's loop watches. They are therefore handled only where the program dispatches events
// (a box's loop, a pause, the wait between ticks), never between a button's press and its
// release, which follow each other with no dispatching between.
#pragma once

#include "platform/linux/fltk_descriptor_watch.h"

#include <functional>
#include <optional>

namespace lnx {

class TerminationSignals {
public:
    // Blocks the signals for this thread and every thread it starts from now on, and watches
    // for them from FLTK's loop; onSignal(number) runs there, and does not return.
    explicit TerminationSignals(std::function<void(int)> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    TerminationSignals(TerminationSignals&&) = delete;
    TerminationSignals& operator=(TerminationSignals&&) = delete;

private:
    bool ready();

    int fd_ = -1;
    std::function<void(int)> onSignal_;
    std::optional<DescriptorWatch> watch_;
};

// Ends the process as killed by signal: its default action restored, the signal unblocked and
// raised. Only if that did not end it, _Exit(128 + signal), the shells' way of saying the same.
[[noreturn]] void endBySignal(int signal);

} // namespace lnx
