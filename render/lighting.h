// The light at what a ray meets: the sun's and the sky's on the ground (with the terrain's shadows and
// the share of the sky the terrain around leaves open), on a water surface, the sky itself along a
// ray, and the haze between the camera and what it sees. The renderer finds the hit and its colour
// unlit; this says how bright and of which colour it looks, under a clear sky or the flat one.
#pragma once

#include <optional>

#include "grid/ground.h"
#include "render/clear_sky.h"
#include "render/colour.h"
#include "render/height_field.h"
#include "render/render_settings.h"
#include "render/sky_occlusion.h"
#include "render/sun_shadow_map.h"

class TLighting {
public:
    // The sun and sky of `settings`, its shadows and the sky's occlusion over `ground` when they are
    // asked for, and the haze scaled to the grid's size.
    TLighting(const TGround& ground, const TRenderSettings& settings);

    // Ground of colour `albedo` with the unit shading normal `normal` at world `point`, seen by a ray
    // `footprint` wide there.
    TColour Ground(const TColour& albedo, const TVector3& normal, const TVector3& point, double footprint) const;
    // A water surface at `point` seen along the unit vector `direction`.
    TColour Water(const TVector3& direction, const TVector3& point, double footprint) const;
    // The sky along the unit vector `direction`.
    TColour Sky(const TVector3& direction) const;
    // `colour` seen through `distance` of haze along `direction`.
    TColour Hazed(const TColour& colour, double distance, const TVector3& direction) const;

    const TVector3& Sun() const { return FSun; }

private:
    bool InShadow(const TVector3& point, double footprint) const;

    TVector3 FSun;                       // unit vector towards the sun
    TSunShadowMap FShadows;              // empty without shadows
    TSkyOcclusion FOcclusion;            // empty without occlusion
    std::optional<TClearSky> FClearSky;  // none for the flat sky
    double FHazeDistance;                // the distance at which haze takes 63 % of the colour (of green
                                         // under the clear sky); infinite for none
    double FShadowLift;                  // how far a point seen is raised for its shadow test, at least
};
