// Small terrains with known elevations for the tests.
#pragma once

#include <cstring>
#include <vector>

#include "grid/grid_view.h"

struct TestTerrain {
    TGridView Info;  // the size, world extents and elevation range; View() adds the heights
    std::vector<float> Heights;

    // The grid view of the terrain as it is now.
    TGridView View() const
    {
        TGridView view = Info;
        view.Heights = Heights.data();
        return view;
    }

    // A Width x Depth grid whose cell (column, row) holds base + column + 100 * row, with the given
    // world extents.
    static TestTerrain Ramp(int width, int depth, float base = 0.0f, double worldMinX = 0.0, double worldMinZ = 0.0,
                            double worldMaxX = 1000.0, double worldMaxZ = 1000.0)
    {
        TestTerrain t;
        t.Info = TGridView{};
        t.Info.Width = width;
        t.Info.Depth = depth;
        t.Heights.resize(static_cast<size_t>(width) * depth);
        for (int row = 0; row < depth; ++row)
            for (int column = 0; column < width; ++column)
                t.Heights[static_cast<size_t>(row) * width + column] = base + column + 100.0f * row;
        t.Info.MinElevation = base;
        t.Info.MaxElevation = base + (width - 1) + 100.0 * (depth - 1);
        if (t.Info.MaxElevation == t.Info.MinElevation) t.Info.MaxElevation += 1.0;
        t.Info.WorldMinX = worldMinX;
        t.Info.WorldMinZ = worldMinZ;
        t.Info.WorldMaxX = worldMaxX;
        t.Info.WorldMaxZ = worldMaxZ;
        return t;
    }

    // Every cell at the same elevation.
    static TestTerrain Flat(int width, int depth, float elevation)
    {
        TestTerrain t = Ramp(width, depth);
        for (float& h : t.Heights) h = elevation;
        t.Info.MinElevation = elevation;
        t.Info.MaxElevation = elevation;
        return t;
    }
};
