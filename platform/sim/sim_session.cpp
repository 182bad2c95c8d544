// The session: virtual time, the scripted user, timer delivery and the trace.
#include "platform/sim/sim_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace sim {
namespace detail {
namespace {

// Created by Session's constructor and released by its destructor; being non-null is what marks a
// session as active.
std::unique_ptr<State> current;

} // namespace

State& state() {
    if (!current) {
        throw std::logic_error("a platform call was made with no sim::Session");
    }
    return *current;
}

// Writes a row without counting it or checking for a stop. The snapshot is taken at this moment,
// even when the row carries an earlier time.
void State::record(double time, std::string op, std::string detail) {
    Row row{time, std::move(op), std::move(detail), std::nullopt};
    if (snapshot) {
        row.state = snapshot();
    }
    trace.rows.push_back(std::move(row));
}

void State::call(std::string op, std::string detail) {
    if (stopped) {
        return; // the program's objects being destroyed as the run unwinds
    }
    // With a limit of 1,000,000 the 1,000,001st call trips the watchdog; stop throws, so that
    // call's own row is not written.
    if (++calls > limits.maxCalls) {
        record(now, "watchdog", std::to_string(limits.maxCalls) + " calls without ending");
        stop(Stop::watchdog, 0);
    }
    record(now, std::move(op), std::move(detail));
}

void State::stop(Stop why, int exitCode) {
    // Set before the throw, so that platform calls from destructors are ignored while the stack
    // unwinds to Session::run.
    stopped = true;
    throw Unwind{why, exitCode};
}

void State::endCue(const char* how) {
    if (!cue) {
        return;
    }
    // The player reads the image until the cue ends: it must still hold what it was handed.
    const bool intact = std::equal(cue->bytes.begin(), cue->bytes.end(), cue->image);
    // The cue is stamped no later than its own end. If the bytes differ, "cue corrupted" becomes
    // the operation and the way it ended moves to the detail.
    record(std::min(now, cue->end), intact ? how : "cue corrupted", intact ? "" : how);
    cue.reset();
}

// Plays cue ends and user actions in time order up to the target, then sets the clock there. Ticks
// are left to dispatchDue. An infinite time, as when no timer is armed, runs to the limit and
// stops.
void State::advanceTo(double time) {
    const bool pastLimit = time > limits.until;
    const double target = pastLimit ? limits.until : time;
    for (;;) {
        double nextUserAction = never;
        if (nextAction < world.actions.size()) {
            nextUserAction = world.actions[nextAction].time;
        }
        // On a tie the cue ends before the user acts.
        if (cue && cue->end <= target && cue->end <= nextUserAction) {
            now = cue->end;
            endCue("cue ended");
        } else if (nextUserAction <= target) {
            const World::Action& action = world.actions[nextAction++];
            // An action scheduled before the current time happens now; the clock never runs
            // backwards.
            now = std::max(now, action.time);
            if (action.moveTo) {
                world.pointer = *action.moveTo;
                record(now, "user moves pointer",
                       std::to_string(action.moveTo->x) + "," + std::to_string(action.moveTo->y));
            } else {
                record(now, "user input", action.what);
            }
        } else {
            break;
        }
    }
    now = std::max(now, target);
    if (pastLimit) {
        stop(Stop::timeLimit, 0);
    }
}

double State::nextTimerDue() const {
    double due = never;
    for (const ArmedTimer& armed : timers) {
        due = std::min(due, armed.due());
    }
    return due;
}

// Delivers due ticks, earliest first, until none is left. With start 0, interval 0.25 and one tick
// delivered, a call at 1.1 sets the count to floor(4.4) = 4 and raises a single tick. The count
// grows by at least one each time, even if the division rounds low.
void State::dispatchDue() {
    for (;;) {
        auto next = std::min_element(
            timers.begin(), timers.end(),
            [](const ArmedTimer& a, const ArmedTimer& b) { return a.due() < b.due(); });
        if (next == timers.end() || next->due() > now) {
            return;
        }
        // Periods missed while the thread was held count as one tick, as a window system
        // coalesces them; the next tick keeps the timer's own rhythm.
        next->delivered =
            std::max(next->delivered + 1,
                     static_cast<std::int64_t>(std::floor((now - next->start) / next->interval)));
        // The count is already raised, so a handler that dispatches again, say by opening a box,
        // does not get this same tick twice.
        platform::Timer& timer = *next->timer;
        std::string name = "timer";
        for (const auto& [named, label] : timerNames) {
            if (named == &timer) {
                name = label;
            }
        }
        call("tick", name);
        timer.raiseTick(); // may arm, disarm or nest: no iterator is kept across it
    }
}

} // namespace detail

using detail::State;

Session::Session(World world, Limits limits) {
    if (detail::current) {
        throw std::logic_error("only one sim::Session at a time");
    }
    detail::current = std::make_unique<State>();
    detail::current->world = std::move(world);
    detail::current->limits = limits;
    // advanceTo walks the actions by an index that only moves forward, so they must be in time
    // order; the stable sort keeps script order for equal times.
    std::stable_sort(
        detail::current->world.actions.begin(), detail::current->world.actions.end(),
        [](const World::Action& a, const World::Action& b) { return a.time < b.time; });
}

Session::~Session() {
    detail::current.reset();
}

Trace Session::run(const std::function<void()>& body) {
    State& s = detail::state();
    try {
        body();
        s.trace.stop = Stop::timeLimit;
    } catch (const detail::Unwind& unwind) {
        s.trace.stop = unwind.stop;
        s.trace.exitCode = unwind.exitCode;
    }
    // The observer may refer to objects that lived in body and are gone by now.
    s.snapshot = nullptr;
    s.trace.endTime = s.now;
    return s.trace;
}

void Session::observe(std::function<Snapshot()> snapshot) {
    detail::state().snapshot = std::move(snapshot);
}

void Session::nameTimer(const platform::Timer& timer, std::string name) {
    // Timers are known by address; if one is named twice, the later name is shown.
    detail::state().timerNames.emplace_back(&timer, std::move(name));
}

void Session::note(std::string op, std::string detail) {
    State& s = detail::state();
    // Uses record, not call, so notes do not use up the call limit.
    s.record(s.now, std::move(op), std::move(detail));
}

void Session::idle() {
    State& s = detail::state();
    for (;;) {
        s.dispatchDue();
        // Left only by an exception, such as the one advanceTo throws past the time limit.
        s.advanceTo(s.nextTimerDue());
    }
}

void Session::settleSound() {
    detail::state().endCue("cue cut off");
}

double Session::now() const {
    return detail::state().now;
}

platform::Point Session::pointer() const {
    return detail::state().world.pointer;
}

} // namespace sim
