// The speeds of the Speed box: each name with the frames per span it gives a flight. The table feeds
// the box's items and its default, the default of a script and of a template, and StepsPerSpan; a new
// speed is one more row.
#pragma once

#include <string_view>

struct TSpeed {
    const char* Name;   // the item's text, compared exactly and with case
    int FramesPerSpan;  // frames of each span of the path's B-splines
};

// In the order the Speed box lists them; a row a line.
// clang-format off
inline constexpr TSpeed Speeds[] = {
    {"Very Slow", 50},
    {"Slow", 40},
    {"Moderate", 30},
    {"Fast", 20},
    {"Very Fast", 10},
};
// clang-format on

// The frames per span of a text that names no speed: the box takes any typed text, and a script
// keeps its Speed text as it was.
inline constexpr int OtherSpeedFramesPerSpan = 50;

// The row called `name`, found while compiling: a name outside the table does not build.
consteval const TSpeed& SpeedNamed(std::string_view name)
{
    for (const TSpeed& speed : Speeds)
        if (name == speed.Name) return speed;
    throw "no speed of that name";
}

// The speed of a fresh dialog, of a script without a Speed entry and of a template.
inline constexpr const TSpeed& DefaultSpeed = SpeedNamed("Moderate");

// The frames per span a Speed text chooses: its row's, or OtherSpeedFramesPerSpan.
int StepsPerSpan(std::string_view speed);
