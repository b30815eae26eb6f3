// An opaque colour, 8 bits per channel.
#pragma once

#include <cstdint>

struct TRgb {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    bool operator==(const TRgb&) const = default;
};

inline constexpr TRgb CameraPathColour{128, 0, 128};  // purple: camera path, everywhere it appears
inline constexpr TRgb TargetPathColour{255, 0, 255};  // fuchsia: target path
inline constexpr TRgb PanoramaColour{255, 255, 0};    // yellow: the panorama circle
