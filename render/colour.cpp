#include "render/colour.h"

namespace {

// An 8 x 8 Bayer matrix: thresholds spread evenly over every 2 x 2, 4 x 4 and 8 x 8 tile.
constexpr uint8_t Bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

// The floor of the value held to 0 .. 255: between 0 and 255 the conversion's truncation is the floor.
uint32_t Channel(double value)
{
    return value >= 255 ? 255u : value > 0 ? uint32_t(value) : 0u;
}

uint32_t PackShifted(const TColour& c, double shift)
{
    return 0xff000000u | (Channel(c.Red + shift) << 16) | (Channel(c.Green + shift) << 8) | Channel(c.Blue + shift);
}

}  // namespace

TColour Unpack(uint32_t argb)
{
    return {double((argb >> 16) & 0xff), double((argb >> 8) & 0xff), double(argb & 0xff)};
}

uint32_t Pack(const TColour& colour)
{
    return PackShifted(colour, 0.5);
}

// Shifts run from 1/128 to 127/128, so whole levels stay unchanged, while 100.25 becomes 101 on 16
// of the 64 pixels in a tile.
uint32_t PackDithered(const TColour& colour, int column, int row)
{
    return PackShifted(colour, (Bayer[row & 7][column & 7] + 0.5) / 64.0);
}
