// The number rules the click point is computed with: half-to-even rounding, overflow and
// division failures, and the position text format.
#include "form/numbers.h"
#include "platform/platform.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using numbers::toInt32;

// Halves go to the even neighbour on both sides of zero, so 682.5 falls and 683.5 rises. The last
// two rows lie outside the int32 limits before rounding and on them after it, so the range has to
// be judged on the rounded value.
TEST(Numbers, ConvertsToNearestWithHalvesGoingToEven) {
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {682.5, 682},
        {683.5, 684},
        {682.49, 682},
        {682.51, 683},
        {493.5, 494},
        {446.5, 446},
        {0.5, 0},
        {1.5, 2},
        {-0.5, 0},
        {-682.5, -682},
        {-683.5, -684},
        {2147483647.4, 2147483647},
        {-2147483648.5, -2147483648},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toInt32(c.value), c.expected) << c.value;
    }
}

// 2147483647.5 is a half whose even neighbour is 2147483648, one too many. NaN compares false with
// both limits, so a check that merely looks for values beyond them would let it through.
TEST(Numbers, ConversionOutsideTheInt32RangeIsAnOverflow) {
    const double outside[] = {2147483647.5,
                              2147483648.0,
                              -2147483649.0,
                              1e300,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    for (const double value : outside) {
        EXPECT_THROW(toInt32(value), platform::RuntimeError) << value;
    }
}

TEST(Numbers, DivisionFailsOnAZeroDivisorAndOnOverflow) {
    EXPECT_DOUBLE_EQ(numbers::divide(16200.0, 15.0), 1080.0);
    try {
        numbers::divide(16200.0, 0.0);
        FAIL() << "no error";
    } catch (const platform::RuntimeError& error) {
        EXPECT_STREQ(error.what(), "Division by zero");
    }
    // The quotient would be 1e616, past the largest double, and must raise an error instead of
    // coming back as infinity.
    EXPECT_THROW(numbers::divide(1e308, 1e-308), platform::RuntimeError);
}

// 2147483580 is 67 below the int32 maximum; one more unit of height adds 470 and passes it by 403.
TEST(Numbers, ProductOverflowsPastTheInt32Range) {
    // 4,569,114 is the largest height whose product with 470 still fits.
    EXPECT_EQ(numbers::multiply(4569114, 470), 2147483580);
    EXPECT_THROW(numbers::multiply(4569115, 470), platform::RuntimeError);
    EXPECT_EQ(numbers::multiply(-1080, 470), -507600);
}

TEST(Numbers, PositionTextIsPlainDecimalXCommaY) {
    EXPECT_EQ(numbers::positionText(960, 470), "960,470");
    EXPECT_EQ(numbers::positionText(-1280, 300), "-1280,300");
    EXPECT_EQ(numbers::positionText(0, 0), "0,0");
    // The smallest int32 has no positive counterpart, so the sign cannot be handled by negating
    // the value first.
    EXPECT_EQ(numbers::positionText(std::numeric_limits<std::int32_t>::min(), 7), "-2147483648,7");
}

} // namespace
