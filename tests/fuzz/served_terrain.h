// What a fuzz target asks of a terrain the host served: one a plug-in can take, every cell a finite
// elevation within its bounds, the bounds apart once rounded, the world's extents and cell sizes
// finite and within a single's range. A fault aborts the run, naming the target.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/dem/host_terrain.h"

[[noreturn]] inline void Fault(const char* target, const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "%s: %s %s\n", target, what, detail.c_str());
    std::abort();
}

inline bool WithinSingle(double value)
{
    return std::fabs(value) <= FLT_MAX;
}

inline void CheckServed(const THostTerrain& terrain, const char* target)
{
    if (terrain.Width < 1 || terrain.Depth < 1) Fault(target, "a grid without cells");
    if (!(terrain.MinElevation < terrain.MaxElevation) ||
        std::nearbyint(terrain.MinElevation) == std::nearbyint(terrain.MaxElevation))
        Fault(target, "elevation bounds without relief");
    const float* cells = terrain.Heights.get();
    for (int64_t i = 0; i < terrain.CellCount(); ++i)
        if (!(cells[i] >= terrain.MinElevation && cells[i] <= terrain.MaxElevation))
            Fault(target, "a cell outside the elevation bounds, index", std::to_string(i));
    for (const double bound : {terrain.WorldMinX, terrain.WorldMaxX, terrain.WorldMinZ, terrain.WorldMaxZ})
        if (!WithinSingle(bound)) Fault(target, "a world bound beyond a single's range");
    if (!(terrain.WorldMinX < terrain.WorldMaxX && terrain.WorldMinZ < terrain.WorldMaxZ))
        Fault(target, "world extents that are empty or turned");
    if (!(terrain.CellSizeX > 0 && terrain.CellSizeZ > 0 && WithinSingle(terrain.CellSizeX) &&
          WithinSingle(terrain.CellSizeZ)))
        Fault(target, "a cell size that is not a positive single");
}
