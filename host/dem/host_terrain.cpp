/*
 * Holds the terrain's height grid and serves it to a plug-in through C callbacks. The loading side
 * allocates the grid and checks its size and relief; a service table then carries a pointer to the
 * terrain as the context the callbacks cast back. Heights are either copied, leaving the grid
 * intact for further requests, or handed over once, with the host's pages released as the copy
 * advances. The terrain must outlive the table made from it.
 */
#include "host/dem/host_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

#include "host/kit/host_error.h"

TGridBuffer::TGridBuffer(size_t cells) : FMapping(cells * sizeof(float))
{
    // A failed mapping shows as null data; it is turned into the exception AllocateHeights catches
    // and rewords for the user.
    if (FMapping.Data() == nullptr) throw std::bad_alloc();
}

void TGridBuffer::ReleasePages(size_t first, size_t count)
{
    // Whole pages inside the range only: a neighbour's cells sharing a page are kept.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down to a page boundary. With 4096-byte pages, bytes
    // 1000 to 10000 from a boundary release only 4096 to 8192; a range inside one page releases
    // nothing.
    const auto begin = (reinterpret_cast<uintptr_t>(get() + first) + page - 1) & ~uintptr_t(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(get() + first + count) & ~uintptr_t(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

TGridView THostTerrain::GridView() const
{
    return {Width, Depth, Heights.get(), WorldMinX, WorldMaxX, WorldMinZ, WorldMaxZ, MinElevation, MaxElevation};
}

void AllocateHeights(THostTerrain& terrain, int32_t width, int32_t depth)
{
    terrain.Width = width;
    terrain.Depth = depth;
    try {
        terrain.Heights = TGridBuffer(size_t(width) * size_t(depth));
    } catch (const std::bad_alloc&) {
        throw THostError("not enough memory for a grid of " + std::to_string(width) + " x " + std::to_string(depth) +
                         " cells; use --max-size to resample it");
    }
}

void CheckGridSize(int64_t width, int64_t depth, const std::string& source)
{
    // Done in 64 bits so that the product can exceed the limit it is compared with: 23170 x 23170
    // floats fit, 23171 x 23171 do not.
    if (width < 1 || depth < 1 || width * depth * int64_t(sizeof(float)) > std::numeric_limits<int32_t>::max()) {
        std::ostringstream message;
        message << source << ": " << width << " x " << depth
                << " cells is more than a plug-in can take (at most 2147483647 bytes of heights);"
                << " use --max-size to resample it";
        throw THostError(message.str());
    }
}

void CheckRelief(const THostTerrain& terrain, const std::string& source)
{
    // What counts is the rounded value, not the difference: 10.6 to 11.4 both round to 11 and are
    // refused, while 10.4 to 10.6 passes as 10 and 11.
    if (std::nearbyint(terrain.MinElevation) == std::nearbyint(terrain.MaxElevation)) {
        std::ostringstream message;
        message << source << ": the elevations have no relief (" << terrain.MinElevation << " to "
                << terrain.MaxElevation << " m, equal once rounded to whole metres)";
        throw THostError(message.str());
    }
}

void KELM_CALL ServeTerrainInfo(void* context, TTerrainInfo* info)
{
    const auto& terrain = *static_cast<const THostTerrain*>(context);
    std::memset(info, 0, sizeof *info);
    info->Width = terrain.Width;
    info->Depth = terrain.Depth;
    info->ScaleX = terrain.CellSizeX;
    info->ScaleZ = terrain.CellSizeZ;
    info->MaxElevation = terrain.MaxElevation;
    info->MinElevation = terrain.MinElevation;
    info->WorldMinX = terrain.WorldMinX;
    info->WorldMinZ = terrain.WorldMinZ;
    info->WorldMaxX = terrain.WorldMaxX;
    info->WorldMaxZ = terrain.WorldMaxZ;
}

void KELM_CALL ServeHeights(void* context, int32_t count, float* buffer)
{
    const auto& terrain = *static_cast<const THostTerrain*>(context);
    if (count <= 0 || buffer == nullptr) return;
    // A plug-in asks for exactly Width x Depth; should it ask for more, the surplus gets the lowest
    // elevation rather than whatever lies beyond our grid.
    const int64_t served = std::min<int64_t>(count, terrain.CellCount());
    std::copy_n(terrain.Heights.get(), served, buffer);
    std::fill(buffer + served, buffer + count, float(terrain.MinElevation));
}

THostServices MakeHostServices(const THostTerrain& terrain)
{
    THostServices services;
    std::memset(&services, 0, sizeof services);
    // The context type is a plain void pointer; both callbacks bound here read the terrain through
    // a const reference, so the cast leads to no write.
    void* context = const_cast<THostTerrain*>(&terrain);
    services.GetTerrainInfo = ServeTerrainInfo;
    services.GetTerrainInfoContext = context;
    services.GetHeights = ServeHeights;
    services.GetHeightsContext = context;
    return services;
}

namespace {

void KELM_CALL HandOverHeights(void* context, int32_t count, float* buffer)
{
    auto& terrain = *static_cast<THostTerrain*>(context);
    if (count <= 0 || buffer == nullptr) return;
    // Released pages read as 0, which need not be an elevation of this terrain, so a repeated
    // request gets the lowest one instead.
    if (terrain.HeightsHandedOver) {
        std::fill(buffer, buffer + count, float(terrain.MinElevation));
        return;
    }
    // In parts of 32 MiB: the plug-in's copy grows as ours shrinks.
    constexpr int64_t Part = int64_t(8) << 20;
    const int64_t served = std::min<int64_t>(count, terrain.CellCount());
    for (int64_t first = 0; first < served; first += Part) {
        const int64_t part = std::min(Part, served - first);
        std::copy_n(terrain.Heights.get() + first, part, buffer + first);
        // Released only after its copy is made. A page shared with the next part is kept, so cells
        // not yet copied are never cleared.
        terrain.Heights.ReleasePages(size_t(first), size_t(part));
    }
    std::fill(buffer + served, buffer + count, float(terrain.MinElevation));
    // Set even when fewer cells than the grid holds were requested: the first valid request uses
    // up the grid.
    terrain.HeightsHandedOver = true;
}

}  // namespace

THostServices MakeHandOverServices(THostTerrain& terrain)
{
    // The context stays the same pointer; as the terrain comes in non-const here, HandOverHeights
    // may release its pages and set its flag through it.
    THostServices services = MakeHostServices(terrain);
    services.GetHeights = HandOverHeights;
    return services;
}
