/*
 * Copies the terrain's grid pointer, size and world bounds into a view, owning nothing.
 */
#include "host/dem/host_ground.h"

TGroundGrid GroundGridOf(const THostTerrain& terrain)
{
    return TGroundGrid{terrain.Heights.get(), terrain.Width,     terrain.Depth,    terrain.WorldMinX,
                       terrain.WorldMaxX,     terrain.WorldMinZ, terrain.WorldMaxZ};
}
