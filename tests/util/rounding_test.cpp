// Rounding to whole numbers.
#include "util/rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, RoundHalfEven)
{
    // A result of -0.0 for -0.5 passes as well, since EXPECT_EQ compares with == and both zeros
    // are equal.
    const struct {
        double In, Out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
}

}  // namespace
