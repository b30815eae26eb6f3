/*
 * Scales a grid's proportions to a pixel size whose longer side is given.
 */
#include "grid/plan_fit.h"

#include <algorithm>
#include <cmath>

TPlanSize FitLongerSide(int32_t gridWidth, int32_t gridDepth, int side)
{
    TPlanSize size;
    if (gridWidth > gridDepth) {
        size.Width = side;
        // A 400 x 100 grid with side 321 gives 80.25, so 80.
        size.Height = static_cast<int>(std::nearbyint((static_cast<double>(gridDepth) / gridWidth) * side));
    } else {
        size.Height = side;
        // Without this test a zero depth would be a divisor.
        size.Width = gridDepth > 0
                         ? static_cast<int>(std::nearbyint((static_cast<double>(gridWidth) / gridDepth) * side))
                         : side;
    }
    size.Width = std::max(size.Width, 1);
    size.Height = std::max(size.Height, 1);
    return size;
}
