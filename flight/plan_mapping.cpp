#include "flight/plan_mapping.h"

#include "util/fitted_size.h"

TPlanSize PlanSizeOf(int32_t gridWidth, int32_t gridDepth)
{
    const TFittedSize fitted = FitLongerSide(gridWidth, gridDepth, PlanViewSide);
    return {fitted.Width, fitted.Height};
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
