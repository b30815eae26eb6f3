#include "host/demo_terrain.h"

#include "host/raster_source.h"
#include "host/terrain_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Integer hash of a lattice point to [0, 1): the same on every platform, unlike a seeded generator.
double LatticeValue(int64_t x, int64_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFFFFu) / double(0x1000000);
}

double SmoothStep(double t)
{
    return t * t * (3 - 2 * t);
}

// Value noise in [0, 1): lattice values blended with a smooth step.
double ValueNoise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = int64_t(fx), iy = int64_t(fy);
    const double tx = SmoothStep(x - fx), ty = SmoothStep(y - fy);
    const double top = std::lerp(LatticeValue(ix, iy, seed), LatticeValue(ix + 1, iy, seed), tx);
    const double bottom = std::lerp(LatticeValue(ix, iy + 1, seed), LatticeValue(ix + 1, iy + 1, seed), tx);
    return std::lerp(top, bottom, ty);
}

// Rolling hills: a few octaves of value noise, about 0 .. 1.
double Hills(double x, double y)
{
    double sum = 0, amplitude = 0.5, frequency = 1.0 / 96;
    for (uint32_t octave = 0; octave < 5; ++octave) {
        sum += amplitude * ValueNoise(x * frequency, y * frequency, 11 + octave);
        amplitude *= 0.5;
        frequency *= 2.03;
    }
    return sum / 0.97;
}

// Sharp crests: ridged noise (one minus the folded noise, squared), about 0 .. 1.
double Ridges(double x, double y)
{
    double sum = 0, amplitude = 0.6, frequency = 1.0 / 140;
    for (uint32_t octave = 0; octave < 4; ++octave) {
        const double ridge = 1.0 - std::abs(2.0 * ValueNoise(x * frequency, y * frequency, 71 + octave) - 1.0);
        sum += amplitude * ridge * ridge;
        amplitude *= 0.45;
        frequency *= 2.1;
    }
    return sum / 1.05;
}

// 0 on the river's course, rising to 1 on the valley's rim: the river winds from west to east.
double Valley(double x, double y)
{
    const double course = DemoTerrainDepth * (0.55 + 0.12 * std::sin(x / 70.0) + 0.06 * std::sin(x / 23.0 + 1.3));
    const double distance = std::abs(y - course) / 55.0;
    return std::min(1.0, distance * distance);
}

} // namespace

std::vector<float> DemoTerrainHeights()
{
    std::vector<double> raw(size_t(DemoTerrainWidth) * DemoTerrainDepth);
    for (int row = 0; row < DemoTerrainDepth; ++row) {
        for (int column = 0; column < DemoTerrainWidth; ++column) {
            const double x = column, y = row;
            // Mountains build to the north; the valley floor is flat-bottomed and gently graded east.
            const double northward = 1.0 - double(row) / DemoTerrainDepth;
            const double relief = 0.45 * Hills(x, y) + (0.35 + 0.5 * northward) * Ridges(x, y);
            const double valley = Valley(x, y);
            raw[size_t(row) * DemoTerrainWidth + column] = relief * (0.15 + 0.85 * valley) - 0.04 * x / DemoTerrainWidth;
        }
    }
    // Stretch to the stated range exactly, so the bounds are round numbers.
    const auto [low, high] = std::minmax_element(raw.begin(), raw.end());
    const double lowest = *low, span = *high - *low;
    std::vector<float> heights(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        heights[i] = float(DemoTerrainLowest + (raw[i] - lowest) / span * (DemoTerrainHighest - DemoTerrainLowest));
    return heights;
}

THostTerrain MakeDemoTerrain(int maxSize)
{
    TRasterGeoreference georeference;
    georeference.Units = TRasterGeoreference::TUnits::Linear;
    georeference.Transform = {0, DemoTerrainCellSize, 0, 0, 0, -DemoTerrainCellSize};
    TMemoryRasterSource source("the demo terrain", DemoTerrainWidth, DemoTerrainDepth, DemoTerrainHeights(),
                               georeference);
    return LoadTerrain(source, maxSize);
}
