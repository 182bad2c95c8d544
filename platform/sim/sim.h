// The simulated desktop the tests run the program on.
//
// A test describes a world (screen, pointer, resources) and a scripted user (when boxes are
// dismissed, when the pointer moves), runs the program or a single procedure on it, and gets
// back a trace of every platform call with its virtual time. The backend knows nothing of the
// program it runs: the test's driver creates the form and says what state to show. Virtual time
// advances only while the program waits (a modal box, a pause's wait, the loop idling until the
// next tick), so a whole session runs in microseconds and its times are exact.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class Timer;
} // namespace platform

namespace sim {

inline constexpr double never = std::numeric_limits<double>::infinity();

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Resource {
    std::string type;
    std::string name;
    std::vector<unsigned char> bytes;
};

struct World {
    World();

    Size screen{1920, 1080};
    float twipsPerPixelX = 15.0f;
    float twipsPerPixelY = 15.0f;
    // Where the pointer can go; by default the primary screen alone. A monitor left of or
    // above the primary one gives negative coordinates.
    std::optional<Rect> desktop;
    platform::Point pointer{100, 100};
    // The program's own resources; by default the embedded ones.
    std::vector<Resource> resources;

    // The scripted user.
    World& dismissBoxAfter(double seconds);       // every box not told otherwise
    World& dismissBox(int index, double seconds); // the index-th box opened, from 0
    World& failBox(int index); // the index-th box cannot be shown: messageBox throws
    World& movePointerAt(double time, platform::Point to);
    World& inputAt(double time, std::string what); // a press, wheel turn or key: no move
    World& refusePointerReadsFrom(double time);
    // The system's placement of the pointer: this far off the point asked for (a compositor's
    // rounding), or, the first count times, not made at all though it says it was (Wine's X11
    // driver without its grab).
    World& placePointerOff(platform::Point off);
    World& refusePlacements(int count);
    // Makes every blocking wait return after at most this long, as real waits may wake early.
    World& wakeWaitsEarly(double maxWait);
    World& removeResource(std::string_view type, std::string_view name);

    struct Action {
        double time = 0;
        std::optional<platform::Point> moveTo;
        std::string what;
    };
    std::vector<Action> actions;
    double boxDelay = 1.0;
    std::map<int, double> boxDelays;
    std::optional<int> failingBox;
    double refuseReadsFrom = never;
    platform::Point placementOff{};
    int placementRefusals = 0;
    double maxWait = never;
};

// State of the program's that the trace shows beside each row, so a row tells what the program
// had done: named values, in the order the observer gives them.
using Snapshot = std::vector<std::pair<std::string, std::string>>;

struct Row {
    double time = 0;
    std::string op;
    std::string detail;
    std::optional<Snapshot> state;

    // The observed value of that name, if the row has one.
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

struct PlayedSound {
    double time = 0;
    bool null = true;
    std::vector<unsigned char> bytes; // the whole image, as the player read it when handed it
};

enum class Stop {
    processEnded, // the program ended the process
    timeLimit,    // virtual time reached the run's limit
    watchdog,     // too many platform calls: a loop that never waits
};

struct Trace {
    std::vector<Row> rows;
    std::vector<PlayedSound> sounds;
    Stop stop = Stop::timeLimit;
    int exitCode = 0;
    double endTime = 0;

    [[nodiscard]] std::vector<Row> select(std::string_view op) const;
};

std::ostream& operator<<(std::ostream& out, const Row& row);
std::ostream& operator<<(std::ostream& out, const Trace& trace);

struct Limits {
    double until = 600.0;
    std::int64_t maxCalls = 1'000'000;
};

// Installs a world as the platform for the calls made on this thread while it lives. One at a
// time.
class Session {
public:
    explicit Session(World world, Limits limits = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;

    // Runs body (the program, or one procedure) until it returns, the process ends or a limit is
    // reached, and returns the trace.
    Trace run(const std::function<void()>& body);

    // Shows this state beside each row recorded from now on (or none, for an empty function).
    void observe(std::function<Snapshot()> snapshot);
    // Names a timer in the rows of its ticks.
    void nameTimer(const platform::Timer& timer, std::string name);
    // Adds a row of the test's or the entry's own, e.g. the name of a handler being entered.
    void note(std::string op, std::string detail = {});
    // The program's main loop: dispatches events and idles until the next one, for ever.
    [[noreturn]] void idle();
    // Checks a cue that is still playing against the bytes it started with, while the buffer
    // it plays from still exists.
    void settleSound();

    [[nodiscard]] double now() const;
    [[nodiscard]] platform::Point pointer() const;
};

} // namespace sim
