// A ground colour for each elevation from a list of stops, as a colour file gives them: linear
// between two stops, the first stop's colour below it and the last's above it.
#pragma once

#include <vector>

#include "render/colour.h"

struct TColourStop {
    double Elevation = 0;  // in the renderer's heights
    TColour Colour;
    double Opacity = 1;  // 0 to 1: how much of the palette's own colour it covers
};

class TColourTable {
public:
    // The stops in ascending elevation; at least one.
    explicit TColourTable(std::vector<TColourStop> stops);

    // The colour and opacity at `elevation`.
    TColourStop At(double elevation) const;

    const std::vector<TColourStop>& Stops() const { return FStops; }

private:
    std::vector<TColourStop> FStops;
};
