// Rounding of floating-point values to whole numbers.
#pragma once

// Rounds to the nearest integer, halves to the even neighbour (the default rounding mode).
double RoundHalfEven(double value);
