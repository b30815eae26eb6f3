// Fuzz target: the bytes are an ESRI ASCII grid (.asc) that the host serves as terrain, header and values,
// as it is served by default and resampled with its own cells. Either the load is refused with one
// line that names the file, or the terrain is one a plug-in can take: every cell a finite elevation
// within its bounds, the bounds apart once rounded, the world's extents and cell sizes finite and within
// a single's range.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_file.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "asc_grid_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

bool WithinSingle(double value)
{
    return std::fabs(value) <= FLT_MAX;
}

void CheckServed(const THostTerrain& terrain)
{
    if (terrain.Width < 1 || terrain.Depth < 1) Fault("a grid without cells");
    if (!(terrain.MinElevation < terrain.MaxElevation) ||
        std::nearbyint(terrain.MinElevation) == std::nearbyint(terrain.MaxElevation))
        Fault("elevation bounds without relief");
    const float* cells = terrain.Heights.get();
    for (int64_t i = 0; i < terrain.CellCount(); ++i)
        if (!(cells[i] >= terrain.MinElevation && cells[i] <= terrain.MaxElevation))
            Fault("a cell outside the elevation bounds, index", std::to_string(i));
    for (const double bound : {terrain.WorldMinX, terrain.WorldMaxX, terrain.WorldMinZ, terrain.WorldMaxZ})
        if (!WithinSingle(bound)) Fault("a world bound beyond a single's range");
    if (!(terrain.WorldMinX < terrain.WorldMaxX && terrain.WorldMinZ < terrain.WorldMaxZ))
        Fault("world extents that are empty or turned");
    if (!(terrain.CellSizeX > 0 && terrain.CellSizeZ > 0 && WithinSingle(terrain.CellSizeX) &&
          WithinSingle(terrain.CellSizeZ)))
        Fault("a cell size that is not a positive single");
}

void Load(const std::string& path, const TTerrainChoices& choices)
{
    try {
        CheckServed(LoadTerrainFile(path, choices));
    } catch (const THostError& error) {
        const std::string message = error.what();
        if (message.compare(0, path.size(), path) != 0 || message.find('\n') != std::string::npos)
            Fault("a message that is not one line naming the file:", message);
    } catch (const std::exception& error) {
        Fault("an exception that is not the host's:", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TScratchFile grid("grid", ".asc");
    grid.Write(data, size);
    Load(grid.Path, {});
    Load(grid.Path, {.MaxSize = 3, .KeepCells = true, .NoData = TNoDataRule::Lowest});
    return 0;
}
