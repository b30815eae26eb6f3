#include "flight/plan_mapping.h"

#include <algorithm>
#include <cmath>

TPlanSize PlanSizeOf(int32_t gridWidth, int32_t gridDepth)
{
    TPlanSize size;
    if (gridWidth > gridDepth) {
        size.Width = PlanViewSide;
        size.Height = static_cast<int>(std::nearbyint((static_cast<double>(gridDepth) / gridWidth) * PlanViewSide));
    } else {
        size.Height = PlanViewSide;
        size.Width = gridDepth > 0
                         ? static_cast<int>(std::nearbyint((static_cast<double>(gridWidth) / gridDepth) * PlanViewSide))
                         : PlanViewSide;
    }
    size.Width = std::max(size.Width, 1);
    size.Height = std::max(size.Height, 1);
    return size;
}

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
