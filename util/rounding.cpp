#include "util/rounding.h"

#include <cmath>

double RoundHalfEven(double value)
{
    return std::nearbyint(value);  // the default rounding mode rounds halves to even
}
