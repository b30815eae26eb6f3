// An opaque colour, 8 bits per channel.
#pragma once

#include <cstdint>

struct TRgb {
    uint8_t Red;
    uint8_t Green;
    uint8_t Blue;
    bool operator==(const TRgb&) const = default;
};
