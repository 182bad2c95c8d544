// Assertions on a simulated run's trace: expected rows found in order, with exact virtual
// times where given, and rows that must not appear in a time window. A failure prints the
// whole trace, so the timeline that went wrong is in front of the reader.
#pragma once

#include "platform/sim/sim.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

struct Expect {
    std::string op;
    std::optional<std::string> detail = std::nullopt; // exact, when given
    std::optional<double> at = std::nullopt;          // exact virtual time, when given
    std::optional<std::int16_t> theChange = std::nullopt;
    std::optional<std::string> label = std::nullopt;
};

// No row with this op (and this detail, when given) in [from, to].
struct Absent {
    std::string op;
    double from = 0;
    double to = sim::never;
    std::optional<std::string> detail = std::nullopt;
};

::testing::AssertionResult containsInOrder(const sim::Trace& trace,
                                           const std::vector<Expect>& expected);
::testing::AssertionResult lacks(const sim::Trace& trace, const std::vector<Absent>& absent);

// The two rows of one click at a point: a left press, then a left release, nothing moved.
std::vector<Expect> clickAt(const std::string& point, std::optional<double> at = std::nullopt);
