// The picture options that play and export share: the frame's size and the camera's field of view, so
// that a camera exported for a 3D suite sees what play renders.
#pragma once

#include <string>

#include "host/kit/argument_reader.h"

// The largest frame side play renders: beyond it a frame's buffers pass a gigabyte.
inline constexpr int MaxFrameSide = 16384;

// Play's defaults: 640 x 360 pixels, a horizontal field of view of 60 degrees.
inline constexpr int DefaultFrameWidth = 640;
inline constexpr int DefaultFrameHeight = 360;
inline constexpr double DefaultFieldOfView = 60;

struct TFrameSize {
    int Width = DefaultFrameWidth;
    int Height = DefaultFrameHeight;
};

// "WIDTHxHEIGHT", each a whole number of 1 to MaxFrameSide. Throws THostError naming --size otherwise.
TFrameSize ReadFrameSize(const std::string& text);

// Where the sun stands: degrees clockwise from north, and above the horizon.
struct TSunAngles {
    double Azimuth = 0;
    double Altitude = 0;
};

// "AZIMUTH,ALTITUDE", azimuth 0 to 360 and altitude 0 to 90. Throws THostError naming --sun otherwise.
TSunAngles ReadSunAngles(const std::string& text);

// The reader's value as a horizontal field of view in degrees, between 0 and 180. Throws THostError
// naming the option otherwise.
double ReadFieldOfView(TArgumentReader& reader);
