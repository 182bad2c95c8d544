// The world a test describes, and the trace it gets back.
#include "platform/sim/sim.h"
#include "resources/embedded.h"

#include <algorithm>
#include <iomanip>
#include <ostream>

namespace sim {

// Copies the embedded resources, bytes included, into this World, so removeResource changes this
// World and not the embedded originals.
World::World() {
    for (const auto& embedded : resources::embeddedResources()) {
        resources.push_back({std::string(embedded.type),
                             std::string(embedded.name),
                             {embedded.bytes.begin(), embedded.bytes.end()}});
    }
}

World& World::dismissBoxAfter(double seconds) {
    boxDelay = seconds;
    return *this;
}

// The delay is kept per index; a second call for the same index replaces the first.
World& World::dismissBox(int index, double seconds) {
    boxDelays[index] = seconds;
    return *this;
}

World& World::failBox(int index) {
    failingBox = index;
    return *this;
}

// Actions are stored in the order of the calls, whatever their times. A move carries a point and
// an empty text; inputAt stores no point, which tells the two apart.
World& World::movePointerAt(double time, platform::Point to) {
    actions.push_back({time, to, {}});
    return *this;
}

World& World::inputAt(double time, std::string what) {
    actions.push_back({time, std::nullopt, std::move(what)});
    return *this;
}

World& World::refusePointerReadsFrom(double time) {
    refuseReadsFrom = time;
    return *this;
}

World& World::placePointerOff(platform::Point off) {
    placementOff = off;
    return *this;
}

World& World::refusePlacements(int count) {
    placementRefusals = count;
    return *this;
}

World& World::wakeWaitsEarly(double seconds) {
    maxWait = seconds;
    return *this;
}

World& World::removeResource(std::string_view type, std::string_view name) {
    // Drops every entry matching both type and name exactly, case included: "act" does not remove
    // "ACT". Without a match nothing changes.
    std::erase_if(resources, [&](const Resource& r) { return r.type == type && r.name == name; });
    return *this;
}

// Gives nullopt both when the row holds no state and when the state lacks the name; the first
// match wins.
std::optional<std::string> Row::value(std::string_view name) const {
    if (state) {
        for (const auto& [named, held] : *state) {
            if (named == name) {
                return held;
            }
        }
    }
    return std::nullopt;
}

std::vector<Row> Trace::select(std::string_view op) const {
    std::vector<Row> selected;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(selected),
                 [&](const Row& row) { return row.op == op; });
    return selected;
}

std::ostream& operator<<(std::ostream& out, const Row& row) {
    // Time 1.5 prints as "1.500" padded to nine columns. Widths last for one item, but std::left
    // would stay set, hence std::right before the detail. An op longer than 22 characters is not
    // cut.
    out << std::fixed << std::setprecision(3) << std::setw(9) << row.time << "  " << std::left
        << std::setw(22) << row.op << std::right << ' ' << row.detail;
    // A state that is present but empty still prints "[]"; two values print as "[a=1 b=2]".
    if (row.state) {
        out << "   [";
        const char* separator = "";
        for (const auto& [name, value] : *row.state) {
            out << separator << name << '=' << value;
            separator = " ";
        }
        out << ']';
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Trace& trace) {
    for (const Row& row : trace.rows) {
        out << row << '\n';
    }
    // The default text stands for any stop other than the two tested below.
    const char* stop = "time limit";
    if (trace.stop == Stop::processEnded) {
        stop = "process ended";
    } else if (trace.stop == Stop::watchdog) {
        stop = "watchdog";
    }
    out << "stopped by " << stop << " at " << trace.endTime << ", exit code " << trace.exitCode
        << '\n';
    return out;
}

} // namespace sim
