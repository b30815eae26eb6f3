// The path's records, and the pointer events of the plan view and the chart.
#pragma once

#include <cstdint>

#include "flight/path_records.h"

// Mouse button of a press or release.
enum class TMouseButton { Left, Right, Middle };

// Keys and buttons held during a pointer event; Double marks the second press of a double-click.
struct TShiftState {
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
    bool Left = false;
    bool Right = false;
    bool Middle = false;
    bool Double = false;
};
