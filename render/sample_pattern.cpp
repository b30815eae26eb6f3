/*
 * Lays out a pixel's ray offsets without randomness, on a sheared square grid when the count is a
 * perfect square and by golden-ratio steps otherwise.
 */
#include "render/sample_pattern.h"

#include <cmath>

std::vector<TSampleOffset> SamplePattern(int count)
{
    std::vector<TSampleOffset> offsets;
    if (count < 1) return offsets;
    offsets.reserve(size_t(count));
    const int side = int(std::lround(std::sqrt(double(count))));
    if (side * side == count) {
        // For 4 samples, i = 1 and j = 0 give (1.25 / 2, 0.75 / 2) = (0.625, 0.375).
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                offsets.push_back({(i + (j + 0.5) / side) / side, (j + (i + 0.5) / side) / side});
        return offsets;
    }
    constexpr double GoldenFraction = 0.6180339887498949;
    for (int k = 0; k < count; ++k) {
        const double y = 0.5 + k * GoldenFraction;
        offsets.push_back({(k + 0.5) / count, y - std::floor(y)});
    }
    return offsets;
}
