// Colours as the renderer computes them: linear mixes in float, 0 to 255 per channel, turned into
// 8-bit pixels only at the end, through an ordered dither so that smooth gradients show no bands.
#pragma once

#include <cstdint>

struct TColour {
    double Red = 0;
    double Green = 0;
    double Blue = 0;
};

inline TColour Mix(const TColour& a, const TColour& b, double t)
{
    return {a.Red + (b.Red - a.Red) * t, a.Green + (b.Green - a.Green) * t, a.Blue + (b.Blue - a.Blue) * t};
}

inline TColour Scaled(const TColour& c, double factor)
{
    return {c.Red * factor, c.Green * factor, c.Blue * factor};
}

inline TColour Sum(const TColour& a, const TColour& b)
{
    return {a.Red + b.Red, a.Green + b.Green, a.Blue + b.Blue};
}

TColour Unpack(uint32_t argb);

// 0xffRRGGBB, each channel rounded to the nearest level.
uint32_t Pack(const TColour& colour);

// 0xffRRGGBB, each channel shifted by the ordered dither's threshold for pixel (column, row) before
// rounding: the same pixel always gets the same threshold.
uint32_t PackDithered(const TColour& colour, int column, int row);
