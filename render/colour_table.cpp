/*
 * Finds the two stops around an elevation by binary search and mixes them, which relies on the
 * list's ascending order.
 */
#include "render/colour_table.h"

#include <algorithm>

TColourTable::TColourTable(std::vector<TColourStop> stops) : FStops(std::move(stops)) {}

TColourStop TColourTable::At(double elevation) const
{
    const auto above = std::upper_bound(FStops.begin(), FStops.end(), elevation,
                                        [](double value, const TColourStop& stop) { return value < stop.Elevation; });
    if (above == FStops.begin()) return FStops.front();
    if (above == FStops.end()) return FStops.back();
    const TColourStop& low = *(above - 1);
    const TColourStop& high = *above;
    // The divisor is above zero even where stops share an elevation: high lies strictly above the
    // one asked for.
    const double t = (elevation - low.Elevation) / (high.Elevation - low.Elevation);
    return {elevation, Mix(low.Colour, high.Colour, t), low.Opacity + (high.Opacity - low.Opacity) * t};
}
