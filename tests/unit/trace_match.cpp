/*
 * Matches a trace's rows against lists of expected and forbidden ones, giving googletest results
 * that carry the trace on failure. The ordered search tests rows through one predicate, in which
 * an unset optional field accepts anything, and words the expectation it could not find. The
 * search for forbidden rows does its own comparison over a time window.
 */
#include "trace_match.h"

#include <cmath>
#include <sstream>
#include <string>

namespace {

bool matches(const sim::Row& row, const Expect& expect) {
    if (row.op != expect.op || (expect.detail && row.detail != *expect.detail) ||
        (expect.at && std::abs(row.time - *expect.at) > 1e-9)) {
        return false;
    }
    // Values are compared as text, so a theChange of -1 needs the row to hold "-1".
    if (expect.theChange && row.value("theChange") != std::to_string(*expect.theChange)) {
        return false;
    }
    // The row keeps the label inside double quotes, so they are added before comparing.
    return !expect.label || row.value("Label1") == '"' + *expect.label + '"';
}

std::string describe(const Expect& expect) {
    std::ostringstream out;
    out << expect.op;
    if (expect.detail) {
        out << " \"" << *expect.detail << '"';
    }
    if (expect.at) {
        out << " at " << *expect.at;
    }
    if (expect.theChange) {
        out << " with theChange=" << *expect.theChange;
    }
    if (expect.label) {
        out << " with Label1=\"" << *expect.label << '"';
    }
    return out.str();
}

} // namespace

::testing::AssertionResult containsInOrder(const sim::Trace& trace,
                                           const std::vector<Expect>& expected) {
    auto row = trace.rows.begin();
    for (const Expect& expect : expected) {
        while (row != trace.rows.end() && !matches(*row, expect)) {
            ++row;
        }
        // The row may still exist earlier in the trace, before the previous match.
        if (row == trace.rows.end()) {
            return ::testing::AssertionFailure()
                   << "missing, in this order: " << describe(expect) << "\ntrace:\n"
                   << trace;
        }
        // Stepping past the match stops one row from meeting two expectations: two identical
        // GetCursorPos entries need two rows.
        ++row;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult lacks(const sim::Trace& trace, const std::vector<Absent>& absent) {
    for (const Absent& a : absent) {
        for (const sim::Row& row : trace.rows) {
            // Both ends count and have no tolerance, so from = 12.1 passes over a row at 12.0.
            if (row.op == a.op && row.time >= a.from && row.time <= a.to &&
                (!a.detail || row.detail == *a.detail)) {
                return ::testing::AssertionFailure() << "unexpected row: " << row << "\ntrace:\n"
                                                     << trace;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<Expect> clickAt(const std::string& point, std::optional<double> at) {
    return {
        {.op = "mouse_event", .detail = "flags=2 dx=0 dy=0 data=0 extra=0 at " + point, .at = at},
        {.op = "mouse_event", .detail = "flags=4 dx=0 dy=0 data=0 extra=0 at " + point, .at = at},
    };
}
