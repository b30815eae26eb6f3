// A single cone-shaped peak on a flat plain, for the renderer's geometry tests: 401 x 401 cells of
// 5 m over X and Z 0 .. 2005, the plain at 100, the peak at 600 over the centre of cell (200, 200),
// radius 600 m at its foot.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/height_field.h"

struct TConeTerrain {
    static constexpr int Cells = 401;
    static constexpr double CellSize = 5.0;
    static constexpr double PeakX = 1002.5, PeakZ = 1002.5;
    static constexpr double Plain = 100.0, Peak = 600.0, Radius = 600.0;

    // The ideal surface the grid samples.
    static double HeightAt(double x, double z)
    {
        const double r = std::hypot(x - PeakX, z - PeakZ);
        return Plain + std::max(0.0, (Peak - Plain) * (1.0 - r / Radius));
    }

    TConeTerrain()
    {
        Heights.resize(size_t(Cells) * Cells);
        for (int row = 0; row < Cells; ++row)
            for (int column = 0; column < Cells; ++column)
                Heights[size_t(row) * Cells + column] =
                    float(HeightAt((column + 0.5) * CellSize, (row + 0.5) * CellSize));
        View = {Cells, Cells, Heights.data(), 0.0, Cells * CellSize, 0.0, Cells * CellSize, Plain, Peak};
    }

    std::vector<float> Heights;
    TGridView View;
};
