// The ground surface of the terrain the host serves, for the tools that measure frames against it.
#pragma once

#include "flight/ground.h"
#include "host/dem/host_terrain.h"

// A view of the terrain's grid and world bounds; the terrain must outlive it.
TGroundGrid GroundGridOf(const THostTerrain& terrain);
