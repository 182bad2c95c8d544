/*
 * The functions share no state, and each checks its result before handing it back, so a caller
 * gets either a value in range or an exception. Form1 chains them: a quotient goes through toInt32
 * before it reaches multiply.
 */
#include "form/numbers.h"

#include "platform/platform.h"

#include <cmath>
#include <limits>

namespace numbers {

double divide(double dividend, double divisor) {
    if (divisor == 0.0) {
        throw platform::RuntimeError("Division by zero");
    }
    const double quotient = dividend / divisor;
    // A non-zero divisor can still overflow, as 1e308 / 1e-10 does; NaN operands end here as well.
    if (!std::isfinite(quotient)) {
        throw platform::RuntimeError("Overflow");
    }
    return quotient;
}

std::int32_t toInt32(double value) {
    // Round half to even explicitly rather than trusting the current rounding mode.
    double rounded = std::round(value);
    // Only exact ties are corrected: 2.5 rounds to 3, which is odd, and goes back to 2; -2.5 goes
    // from -3 to -2; 3.5 stays at 4.
    if (std::abs(value - std::trunc(value)) == 0.5 && std::fmod(rounded, 2.0) != 0.0) {
        rounded -= std::copysign(1.0, value);
    }
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    // The range is tested after rounding and before the cast, which is undefined for a value that
    // does not fit.
    if (!(rounded >= low && rounded <= high)) { // NaN fails here too
        throw platform::RuntimeError("Overflow");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t multiply(std::int32_t a, std::int32_t b) {
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw platform::RuntimeError("Overflow");
    }
    return product;
}

std::string positionText(std::int32_t x, std::int32_t y) {
    std::string text = std::to_string(x);
    text += ',';
    text += std::to_string(y);
    return text;
}

} // namespace numbers
