// The colours of the two paths, wherever they appear: plan-view curves, profile curves and the legend.
#pragma once

#include "util/rgb.h"

inline constexpr TRgb CameraPathColour{128, 0, 128};  // purple: camera path, everywhere it appears
inline constexpr TRgb TargetPathColour{255, 0, 255};  // fuchsia: target path
inline constexpr TRgb PanoramaColour{255, 255, 0};    // yellow: the panorama circle
