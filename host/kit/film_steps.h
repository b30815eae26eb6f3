// The two steps that make a film of the dialog's flight before it is rendered, as `retime` and `lift`
// take them and `film` and the live preview run them: the flight timed (a speed or a length in
// seconds, a frame rate, an ease) and the camera held above the ground (a least clearance, or a
// clearance all along at a grade). Their options are rows of the commands' tables, so that every
// command that takes them reads and checks them alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "flight/path_records.h"
#include "flight/script_codec.h"
#include "grid/grid_view.h"
#include "host/kit/option_table.h"

struct TTimingOptions {
    // The whole curve at Speed (world units a second along the camera's curve) or in Duration seconds,
    // at Fps frames a second (given, or the script's recorded rate, or 30), eased from and to rest over
    // Ease seconds at either end.
    std::optional<double> Speed;
    std::optional<double> Duration;
    std::optional<int> Fps;
    std::optional<double> Ease;

    bool Timed() const { return Speed || Duration; }
};

// --speed, --duration, --fps and --ease, in the order --help lists them.
const TOptionTable<TTimingOptions>& TimingOptionRows();

// Throws THostError, naming `command` ("retime"), for timing options that do not go together (both a speed and a duration, an
// ease or a rate without either, an ease longer than half the duration).
void CheckTimingOptions(const TTimingOptions& options, const std::string& command);

struct TTimedFlight {
    std::vector<TScriptFrame> Frames;
    std::string Summary;  // " at 30 a second, 12.000 seconds: 1200.000 along the camera's curve at ..."
};

// The script's path flown as `options` time it (Timed()) at `fps`, over the world of `grid`. Throws
// THostError naming `script` for a path that cannot be retimed, and for a timing that does not fit
// its curve or makes more frames than a script holds.
TTimedFlight TimeFlight(const TTimingOptions& options, const TScriptPath& path, const TGridView& grid, int fps,
                        const std::string& script);

struct TClearanceOptions {
    std::optional<double> MinClearance;   // the least height of the camera above the ground
    std::optional<double> TerrainFollow;  // or the height the camera holds above the ground all along
    std::optional<double> MaxGrade;       // the steepest climb or descent of the terrain-following camera

    bool Given() const { return MinClearance || TerrainFollow; }
};

// --min-clearance, --terrain-follow and --max-grade.
const TOptionTable<TClearanceOptions>& ClearanceOptionRows();

// Throws THostError, naming `command`, for both a minimum and a following, and a grade without the following.
void CheckClearanceOptions(const TClearanceOptions& options, const std::string& command);

struct TRaisedFlight {
    std::vector<TScriptFrame> Frames;
    std::vector<std::string> Summary;  // what was raised, a line each, without the output's name
    std::string Cause;                 // "the lift" or "following the terrain", for messages about the frames
};

// The frames raised as `options` (Given()) say over the ground of `grid`. Throws THostError naming
// `script` for frames that cannot be.
TRaisedFlight RaiseFlight(const TClearanceOptions& options, const std::vector<TScriptFrame>& frames,
                          const TGridView& grid, const std::string& script);
