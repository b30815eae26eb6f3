// The light at what a ray meets: the sun's and the sky's on the ground (with the terrain's shadows),
// on a water surface, the sky itself along a ray, and the haze between the camera and what it sees.
// The renderer finds the hit and its colour unlit; this says how bright and of which colour it looks.
#pragma once

#include "grid/ground.h"
#include "render/colour.h"
#include "render/height_field.h"
#include "render/render_settings.h"
#include "render/sun_shadow_map.h"

class TLighting {
public:
    // The sun of `settings`, its shadows over `ground` when they are asked for, and the haze scaled to
    // the grid's size.
    TLighting(const TGround& ground, const TRenderSettings& settings);

    // Ground of colour `albedo` with the unit shading normal `normal` at world `point`, seen by a ray
    // `footprint` wide there.
    TColour Ground(const TColour& albedo, const TVector3& normal, const TVector3& point, double footprint) const;
    // A water surface at `point` seen along the unit vector `direction`.
    TColour Water(const TVector3& direction, const TVector3& point, double footprint) const;
    // The sky along a direction whose height is `directionY`.
    TColour Sky(double directionY) const;
    // `colour` seen through `distance` of haze.
    TColour Hazed(const TColour& colour, double distance) const;

    const TVector3& Sun() const { return FSun; }

private:
    bool InShadow(const TVector3& point, double footprint) const;

    TVector3 FSun;           // unit vector towards the sun
    TSunShadowMap FShadows;  // empty without shadows
    double FHazeDistance;    // the distance at which haze takes 63 % of the colour; infinite for none
    double FShadowLift;      // how far a point seen is raised for its shadow test, at least
};
