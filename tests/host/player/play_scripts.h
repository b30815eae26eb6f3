// What the player's tests play: flights over the demo terrain, and the files a run leaves in a folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// A script of `count` frames over the demo terrain (15390 x 11550 m): the camera flies east along the
// south at 1500 m, looking north-east and a little down; the last frame looks level (-1). `shift`
// moves the whole flight east, for a second flight that looks different.
inline std::string FlightScript(int count, double shift = 0)
{
    std::ostringstream text;
    text << "[Path Parameters]\nPathType=Flight\n[Path Data]\n";
    for (int m = 0; m < count; ++m) {
        const double x = 2000 + 60.0 * m + shift;
        text << "FRAME-" << m << "=" << x << ":1500:10000:" << x + 3000 << ":" << (m + 1 == count ? -1 : 900)
             << ":4000:0:0:0\n";
    }
    return text.str();
}

// The names in `folder`, hidden ones included, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
