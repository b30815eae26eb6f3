// The ground's own colour before light and haze: the plan view's ramp, a natural palette by
// elevation and slope, or one grey.
#pragma once

#include <cstdint>
#include <vector>

#include "render/colour.h"
#include "render/height_field.h"
#include "render/render_settings.h"

class TGroundPalette {
public:
    // Over the view's elevation range; the ramp's ends are rounded to whole elevations as the plan
    // view rounds them.
    TGroundPalette(const TGridView& view, TGroundColours colours);

    // The colour at an elevation where the shading normal is `normal`.
    TColour At(double elevation, const TVector3& normal) const;

    // The plan view's ramp colour of an elevation.
    uint32_t RampColour(double elevation) const;

private:
    TColour Natural(double elevation, const TVector3& normal) const;

    TGroundColours FColours;
    std::vector<uint32_t> FRamp;  // the colour of whole elevations from FRampLow on, FRampStep apart
    double FRampLow = 0;
    double FRampStep = 1;
    double FLow = 0;  // the view's elevation range, for the natural palette
    double FRange = 1;
};
