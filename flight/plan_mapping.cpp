/*
 * Maps plan-view pixels linearly to world coordinates, each axis separately: at width 200 over
 * world X 1000 to 3000, pixel 50 gives 1500.
 */
#include "flight/plan_mapping.h"

TPlanMapping::TPlanMapping(TPlanSize size, double worldMinX, double worldMaxX, double worldMinZ, double worldMaxZ)
    : FSize(size), FWorldMinX(worldMinX), FWorldMaxX(worldMaxX), FWorldMinZ(worldMinZ), FWorldMaxZ(worldMaxZ)
{}

double TPlanMapping::WorldX(double px) const
{
    return (px / FSize.Width) * (FWorldMaxX - FWorldMinX) + FWorldMinX;
}

double TPlanMapping::WorldZ(double pz) const
{
    return (pz / FSize.Height) * (FWorldMaxZ - FWorldMinZ) + FWorldMinZ;
}
