// Colour files as GDAL's colour relief and QGIS keep them: a line per stop, an elevation (or a
// percentage of the terrain's range, "40%") and its colour as R G B [A] (0 to 255) or a colour name,
// fields apart by spaces, tabs, commas or colons; "nv" names the colour of no data; "#" starts a
// comment line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "render/colour_table.h"

struct TColourFileStop {
    int Line = 0;          // 1-based, for messages
    bool Percent = false;  // Value is a percentage of the terrain's range
    double Value = 0;
    TColour Colour;
    double Opacity = 1;
};

struct TColourFile {
    std::string Path;
    std::vector<TColourFileStop> Stops;  // in the file's order
    std::optional<TColourFileStop> NoData;
};

// Throws THostError "--colours PATH: line N: ..." for a line that is none of the above, and
// "--colours PATH: ..." for a file without stops.
TColourFile ParseColourFile(const std::string& text, const std::string& path);

// The file read as a terrain input is: a regular file only, at most a megabyte. Throws THostError.
TColourFile ReadColourFile(const std::string& path);

// The stops in the renderer's heights, on a terrain from `low` to `high` whose heights were scaled by
// `heightFactor` about `low`: percentages of that range, elevations scaled as the ground was. Throws
// THostError when they do not go up in elevation.
TColourTable ColourTableFor(const TColourFile& file, double low, double high, double heightFactor);
