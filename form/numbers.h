// The number rules the start-up sequence computes with: double-precision division that fails
// on a zero divisor, conversion to a signed 32-bit integer that rounds half to even, and a
// 32-bit product that fails on overflow. Each failure is a platform::RuntimeError.
#pragma once

#include <cstdint>
#include <string>

namespace numbers {

double divide(double dividend, double divisor);
std::int32_t toInt32(double value);
std::int32_t multiply(std::int32_t a, std::int32_t b);

// "x,y" in plain decimal: the one format in which pointer positions are written.
std::string positionText(std::int32_t x, std::int32_t y);

} // namespace numbers
