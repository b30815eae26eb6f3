#include "host/dem/demo_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/dem/raster_source.h"
#include "host/dem/terrain_loader.h"

namespace {

// Integer hash of a lattice point (a murmur-style finaliser): the same on every platform, unlike a
// seeded random generator.
uint32_t LatticeHash(int64_t x, int64_t y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u + seed * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double Fade(double t)
{
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Gradient noise, about -0.7 .. 0.7: a unit gradient of hashed direction at each lattice point. Unlike
// value noise it has no flat lines along the lattice, which a shaded relief would show.
double GradientNoise(double x, double y, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = int64_t(fx), iy = int64_t(fy);
    const double dx = x - fx, dy = y - fy;
    auto corner = [&](int64_t cx, int64_t cy, double ox, double oy) {
        const double angle = LatticeHash(cx, cy, seed) * (6.283185307179586 / 4294967296.0);
        return std::cos(angle) * ox + std::sin(angle) * oy;
    };
    const double u = Fade(dx), v = Fade(dy);
    const double top = std::lerp(corner(ix, iy, dx, dy), corner(ix + 1, iy, dx - 1, dy), u);
    const double bottom = std::lerp(corner(ix, iy + 1, dx, dy - 1), corner(ix + 1, iy + 1, dx - 1, dy - 1), u);
    return std::lerp(top, bottom, v);
}

// Rolling ground: a few octaves of gradient noise, about -1 .. 1.
double Hills(double x, double y)
{
    double sum = 0, amplitude = 1, frequency = 1.0 / 150;
    for (uint32_t octave = 0; octave < 6; ++octave) {
        sum += amplitude * GradientNoise(x * frequency, y * frequency, 11 + octave);
        amplitude *= 0.5;
        frequency *= 2.0;
    }
    return sum;
}

// Mountain crests: ridged noise, each octave weighted by the one before so that detail gathers on
// the ridges and the valleys between them stay smooth; about 0 .. 1.
double Ridges(double x, double y)
{
    double sum = 0, amplitude = 0.5, frequency = 1.0 / 170, weight = 1;
    for (uint32_t octave = 0; octave < 5; ++octave) {
        double ridge = 1.0 - std::abs(GradientNoise(x * frequency, y * frequency, 71 + octave) * 1.4);
        ridge = ridge * ridge * weight;
        weight = std::clamp(ridge * 1.6, 0.0, 1.0);
        sum += amplitude * ridge;
        amplitude *= 0.5;
        frequency *= 2.1;
    }
    return sum;
}

// 0 on the river's course, rising smoothly to 1 on the valley's rim: the river winds from west to
// east and its valley widens downstream.
double Valley(double x, double y)
{
    const double course = DemoTerrainDepth * (0.56 + 0.11 * std::sin(x / 75.0) + 0.05 * std::sin(x / 29.0 + 1.3));
    const double halfWidth = 28.0 + 30.0 * x / DemoTerrainWidth;
    const double t = std::min(1.0, std::abs(y - course) / halfWidth);
    return t * t * (3 - 2 * t);
}

}  // namespace

std::vector<float> DemoTerrainHeights()
{
    std::vector<double> raw(size_t(DemoTerrainWidth) * DemoTerrainDepth);
    for (int row = 0; row < DemoTerrainDepth; ++row) {
        for (int column = 0; column < DemoTerrainWidth; ++column) {
            const double x = column, y = row;
            // Mountains build to the north, low hills lie south of the river; the valley floor falls
            // gently eastward.
            const double northward = std::clamp(1.2 - 1.6 * double(row) / DemoTerrainDepth, 0.0, 1.0);
            const double land = 0.35 + 0.12 * Hills(x, y) + (0.15 + 0.85 * northward) * Ridges(x, y);
            const double floor = 0.08 - 0.06 * x / DemoTerrainWidth;
            raw[size_t(row) * DemoTerrainWidth + column] = std::lerp(floor, land, Valley(x, y));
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
    TTerrainChoices choices;
    choices.MaxSize = maxSize;
    return LoadTerrain(source, choices);
}
