// The ground's own colour before light and haze: the plan view's ramp, a natural palette by
// elevation, slope, aspect and curvature, one grey, or a colour file's table over any of them.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/ground.h"
#include "render/colour.h"
#include "render/colour_table.h"
#include "render/height_field.h"
#include "render/render_settings.h"

class TGroundPalette {
public:
    // Over the view's elevation range; the ramp's ends are rounded to whole elevations as the plan
    // view rounds them. A `table` (which must outlive the palette) is laid over `colours` by its
    // opacity.
    TGroundPalette(const TGridView& view, TGroundColours colours, const TColourTable* table = nullptr);

    // The colour at an elevation at world (x, z) where the shading normal is `normal`.
    TColour At(double elevation, const TVector3& normal, double x, double z) const;

    // The plan view's ramp colour of an elevation.
    uint32_t RampColour(double elevation) const;

    // How much the ground at (x, z) of elevation `elevation` rises above the mean of the ground
    // around it, per unit of distance: positive on ridges and crests, negative in valleys and gullies.
    double Convexity(double elevation, double x, double z) const;

private:
    TColour Natural(double elevation, const TVector3& normal, double x, double z) const;
    TColour Base(double elevation, const TVector3& normal, double x, double z) const;

    TGroundColours FColours;
    const TColourTable* FTable;
    TGround FGround;
    std::vector<uint32_t> FRamp;  // the colour of whole elevations from FRampLow on, FRampStep apart
    double FRampLow = 0;
    double FRampStep = 1;
    double FLow = 0;  // the view's elevation range, for the natural palette
    double FRange = 1;
    double FHigh = 1;
    double FReach = 1;  // how far around a point the curvature looks: a few cells
};
