// Square terrains for the benchmarks: smooth relief from 0 to 1000 with half-unit values among them,
// as a large elevation file gives.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "plugin/grid_view_of.h"
#include "plugin/kelmsdkdef.h"

struct TBenchTerrain {
    TTerrainInfo Info{};
    std::vector<float> Heights;

    explicit TBenchTerrain(int side)
    {
        std::memset(&Info, 0, sizeof Info);
        Info.Width = side;
        Info.Depth = side;
        Info.MinElevation = 0.0;
        Info.MaxElevation = 1000.0;
        Info.WorldMinX = 500000.0;
        Info.WorldMinZ = 4000000.0;
        Info.WorldMaxX = 500000.0 + 30.0 * side;
        Info.WorldMaxZ = 4000000.0 + 30.0 * side;
        Heights.resize(static_cast<size_t>(side) * side);
        Fill(Heights.data(), side);
    }

    // The grid view a run makes of Info and the heights.
    TGridView View() const { return GridViewOf(Info, Heights.data()); }

    // Relief from a few sines per row and column (not per cell), so that large grids are made quickly.
    static void Fill(float* heights, int side)
    {
        std::vector<float> across(static_cast<size_t>(side)), down(static_cast<size_t>(side));
        for (int i = 0; i < side; ++i) {
            across[i] = static_cast<float>(250.0 * std::sin(i * 0.0031) + 60.0 * std::sin(i * 0.047));
            down[i] = static_cast<float>(250.0 * std::cos(i * 0.0023) + 40.0 * std::sin(i * 0.061));
        }
        for (int row = 0; row < side; ++row) {
            float* line = heights + static_cast<size_t>(row) * side;
            for (int column = 0; column < side; ++column)
                line[column] = std::round(2.0f * (500.0f + across[column] + down[row])) * 0.5f;
        }
    }
};

// One terrain of the side asked for at a time, kept between benchmarks of the same size.
inline TBenchTerrain& BenchTerrain(int side)
{
    static std::unique_ptr<TBenchTerrain> terrain;
    if (!terrain || terrain->Info.Width != side) {
        terrain.reset();
        terrain = std::make_unique<TBenchTerrain>(side);
    }
    return *terrain;
}
