// The renderer benchmarks' terrain: hills of a few wavelengths (about 3 km down to 250 m at a 20 km
// extent), each term a product of a function of the column and one of the row, so that 67 M cells
// are made in a moment.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The heights of a side x side grid, row by row.
inline std::vector<float> ShapeHeights(int side)
{
    const int terms = 4;
    const double fx[terms] = {6.1, 17.3, 41.0, 83.0}, fy[terms] = {4.3, 13.1, 37.0, 79.0};
    const double amplitude[terms] = {300, 120, 45, 15}, phase[terms] = {0, 1, 2, 0.5};
    std::vector<double> across(size_t(side) * terms), down(size_t(side) * terms);
    for (int i = 0; i < side; ++i) {
        const double t = (i + 0.5) / side;
        for (int k = 0; k < terms; ++k) {
            across[size_t(i) * terms + k] = amplitude[k] * std::sin(fx[k] * t + phase[k]);
            down[size_t(i) * terms + k] = std::cos(fy[k] * t + 2 * phase[k]);
        }
    }
    std::vector<float> heights(size_t(side) * side);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            double h = 600;
            for (int k = 0; k < terms; ++k) h += across[size_t(column) * terms + k] * down[size_t(row) * terms + k];
            heights[size_t(row) * side + column] = float(h);
        }
    return heights;
}
