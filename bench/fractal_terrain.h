// Fractal relief for the renderer's benchmarks: midpoint displacement (diamond-square) on a lattice of
// 2^k + 1 posts, every displacement drawn from a hash of the post's place on the finest lattice, so
// that the grid of 1025 posts a side is exactly every eighth post of the grid of 8193: the same relief,
// the finer grid adding only the detail below the coarser one's cells. The relief is rough at every
// scale (each halving of the scale keeps 2^-Roughness of the displacement), as measured terrain is.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace FractalTerrain {

constexpr int FinestSide = 16385;   // the lattice every grid is a subset of
constexpr double Extent = 20000.0;  // metres a side
constexpr double Relief = 1400.0;   // the first displacement, about the relief's span
constexpr double Roughness = 0.75;

// A displacement in -1 .. 1 for the post (i, j) of the finest lattice.
inline double Noise(int64_t i, int64_t j)
{
    uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// The heights of a side x side grid (side = 2^k + 1, at most FinestSide), row by row, 0 .. ~2000 m.
inline std::vector<float> Heights(int side)
{
    const int64_t stride = (FinestSide - 1) / (side - 1);  // finest posts per post of this grid
    std::vector<double> h(size_t(side) * size_t(side));
    const auto at = [&](int64_t column, int64_t row) -> double& {
        return h[size_t(row) * size_t(side) + size_t(column)];
    };
    const int64_t last = side - 1;
    at(0, 0) = 600;
    at(last, 0) = 800;
    at(0, last) = 700;
    at(last, last) = 500;
    // Each level's displacement follows the step on the finest lattice, so every grid draws the same.
    double amplitude = Relief;
    for (int64_t step = (FinestSide - 1) / 2; step >= stride; step /= 2, amplitude *= std::pow(0.5, Roughness)) {
        const int64_t half = step / stride;  // this level's half step in posts of this grid
        if (half < 1) break;
        // Squares: the centre of every square of side 2 * half.
        for (int64_t row = half; row < last; row += 2 * half)
            for (int64_t column = half; column < last; column += 2 * half)
                at(column, row) = 0.25 * (at(column - half, row - half) + at(column + half, row - half) +
                                          at(column - half, row + half) + at(column + half, row + half)) +
                                  amplitude * Noise(column * stride, row * stride);
        // Diamonds: the middles of the squares' edges, from the posts round them inside the grid.
        for (int64_t row = 0; row <= last; row += half)
            for (int64_t column = (row / half) % 2 == 0 ? half : 0; column <= last; column += 2 * half) {
                double sum = 0;
                int count = 0;
                if (column >= half) sum += at(column - half, row), ++count;
                if (column + half <= last) sum += at(column + half, row), ++count;
                if (row >= half) sum += at(column, row - half), ++count;
                if (row + half <= last) sum += at(column, row + half), ++count;
                at(column, row) = sum / count + amplitude * Noise(column * stride, row * stride);
            }
    }
    std::vector<float> heights(h.size());
    for (size_t k = 0; k < h.size(); ++k) heights[k] = float(h[k]);
    return heights;
}

}  // namespace FractalTerrain
