// Where the terrain hides the sun: for a sun that stands still over a run, the height below which a
// point is in the terrain's shadow, sampled once over the whole grid on lines that run towards the sun.
//
// Along each line the shadow's ceiling is swept from the sun's side: at every sample it is the highest
// of the ground ahead lowered by the sun's slope over the distance, so the whole map costs one pass over
// the ground instead of a ray towards the sun from every point seen. A point is in shadow when the
// ceiling, bilinear between the samples around it, lies above it. The ground at the sample itself does
// not count, so a slope lit by the sun is never shadowed by itself.
#pragma once

#include <cstddef>
#include <vector>

#include "grid/ground.h"
#include "render/height_field.h"

class TSunShadowMap {
public:
    // `sun` is the unit vector towards the sun. A sun at the zenith or below the horizon casts no
    // shadows of the terrain (below the horizon, the slopes' shading alone darkens the ground).
    TSunShadowMap(const TGround& ground, const TVector3& sun);

    // True when world point (x, y, z), raised by `lift`, lies in the terrain's shadow.
    bool Shadowed(double x, double y, double z, double lift) const;

private:
    // The most samples a map takes (64 MiB): on larger grids the spacing grows.
    static constexpr size_t MostSamples = size_t(16) << 20;

    void SweepLines(const TGround& ground, size_t firstLine, size_t endLine);

    double FSpacing = 0;                  // between samples, along and across the lines, in world units
    double FRise = 0;                     // the sun's rise per unit of horizontal distance
    double FTowardsX = 0, FTowardsZ = 0;  // horizontal unit vector towards the sun
    double FOriginX = 0, FOriginZ = 0;    // world X, Z of sample (0, 0)
    size_t FAlong = 0;                    // samples per line, from the side away from the sun
    size_t FLines = 0;
    std::vector<float> FCeiling;  // FLines x FAlong; NoCeiling where no ground lies ahead
};
