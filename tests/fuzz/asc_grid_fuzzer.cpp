// Fuzz target: the bytes are an ESRI ASCII grid (.asc) that the host serves as terrain, header and values,
// as it is served by default and resampled with its own cells. Either the load is refused with one
// line that names the file, or the terrain is one a plug-in can take: every cell a finite elevation
// within its bounds, the bounds apart once rounded, the world's extents and cell sizes finite and within
// a single's range.
#include <cstdint>
#include <string>

#include "fuzz/scratch_file.h"
#include "fuzz/served_terrain.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"

namespace {

void Load(const std::string& path, const TTerrainChoices& choices)
{
    try {
        CheckServed(LoadTerrainFile(path, choices), "asc_grid_fuzzer");
    } catch (const THostError& error) {
        const std::string message = error.what();
        if (message.compare(0, path.size(), path) != 0 || message.find('\n') != std::string::npos)
            Fault("asc_grid_fuzzer", "a message that is not one line naming the file:", message);
    } catch (const std::exception& error) {
        Fault("asc_grid_fuzzer", "an exception that is not the host's:", error.what());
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
