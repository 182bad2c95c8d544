// Where the pointer is in GNOME's session, from what mutter's screen casts show and from when
// there was input. Kept apart from mutter and PipeWire so that the rule can be tested on its own.
//
// The cast of a monitor says where the pointer is on it, or that it does not show it there: the
// pointer is on another monitor, or over a window that hides it (a video player hides it after a
// few seconds without motion by giving its cursor no image, and mutter's metadata then says no
// more than it does for a pointer elsewhere). So every monitor is cast, and the pointer is where
// a cast last showed it; a pointer that no cast shows has not moved since, because whatever moves
// it makes the window under it show it again.
//
// A cast costs mutter a whole frame each time it sends one, so the casts run only while there is
// something to learn: from input until the casts have settled what the input did. mutter's idle
// monitor says that input came, not what it was (a key, a button, a motion), and a window takes a
// moment to show a hidden pointer again after a motion. So after input, the answer waits until a
// cast shows the pointer in a frame recorded after the input, or until the window has had time to
// show it and every cast has sent a frame since it started again; then a pointer still not shown
// is where it was.
//
// The idle monitor cannot tell input that reaches mutter in the moment of the program's own
// (idle_monitor.h): a mouse's move is many motions and is seen, but a single one in that moment
// would go unseen until the next input, and every click land where it left the pointer. So the
// casts also look again a while after they last ran, until each has sent a frame; a look does
// not hold the answer, and what it shows counts as any frame does.
#pragma once

#include "platform/linux/input/input.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace lnx::input::gnome {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as mutter's frame times

class PointerTracker {
public:
    // How long after input a window may take to show a hidden pointer again (measured: up to
    // 60 ms with Firefox, on mutter 43 to 50), with a frame of the casts at their slowest and
    // a busy machine's delays on top.
    static constexpr std::chrono::milliseconds settle{1000};
    // How long after the casts last started they start again for a look. A look costs mutter a
    // frame of each monitor (docs/architecture.md says what a frame costs while a video plays),
    // and a move that input did not show is seen no later than this and the next tick.
    static constexpr std::chrono::seconds lookAgain{10};

    // The monitors' casts: how many there are, and which of them is the primary monitor's.
    PointerTracker(std::size_t casts, std::size_t primary);

    // The program put the pointer at position of the primary monitor. It stays there for the
    // tracker until the placement has reached mutter (madeBy()), and is then confirmed as input
    // is.
    void placed(Position position);
    // Input reached mutter no later than at: someone else's, or the program's own placement.
    void input(Clock::time_point at);
    // The casts were started again at at: to settle input, or for a look.
    void resumed(Clock::time_point at);
    // A frame of cast, recorded at recorded: the pointer shown at position, or not shown.
    void seen(std::size_t cast, std::optional<Position> position, Clock::time_point recorded);

    // Whether the casts must run now: input that they have not settled yet.
    [[nodiscard]] bool needsCasts(Clock::time_point now) const;

    enum class Where {
        primary,   // on the primary monitor, at position
        elsewhere, // on another monitor, or nowhere the program knows
        unsettled, // input came that the casts have not settled yet
    };
    struct Answer {
        Where where = Where::elsewhere;
        Position position;
    };
    [[nodiscard]] Answer answer(Clock::time_point now) const;
    // When an unsettled answer settles at the latest, once every cast has sent a frame.
    [[nodiscard]] Clock::time_point settlesBy() const;
    // When the paused casts start again for a look, if they have ever run.
    [[nodiscard]] std::optional<Clock::time_point> nextLook() const;

private:
    struct Known {
        std::size_t cast = 0;
        Position position;
        Clock::time_point recorded;
    };

    std::size_t primary_;
    // Input that the casts have not settled yet.
    [[nodiscard]] bool inputUnsettled(Clock::time_point now) const;

    std::optional<Known> known_;
    // The last input: what the casts show from frames recorded before it is out of date.
    std::optional<Clock::time_point> lastInput_;
    bool placing_ = false;              // a placement that has not yet reached mutter
    std::optional<Known> whilePlacing_; // the newest frame that showed the pointer meanwhile
    bool shownSinceInput_ = false;      // a cast showed the pointer in a frame recorded since
    Clock::time_point resumed_{};
    std::vector<bool> heardSinceResumed_;     // each cast's frame since they started for input
    std::optional<Clock::time_point> looked_; // when the casts last started, for whatever
    std::vector<bool> heardSinceLooked_;      // each cast's frame since then
};

} // namespace lnx::input::gnome
