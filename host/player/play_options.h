// The options of `terrain-host play`, as the user gave them: a value not given stays empty, so that
// the command's checks and a recipe of the run can tell a default from a given value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flight/script_timing.h"
#include "host/dem/terrain_options.h"
#include "host/kit/option_table.h"
#include "host/kit/view_options.h"
#include "render/render_settings.h"
#include "render/sun.h"

// Script frame numbers First to Last, both included.
struct TFrameRange {
    int First = 0;
    int Last = 0;
};

struct TPlayOptions {
    std::string Script;
    TTerrainOptions Terrain;
    std::string OutDir;                 // empty: no folder (the player window)
    std::optional<TFrameSize> Size;     // none: 640 x 360
    std::optional<double> Fov;          // the horizontal field of view in degrees; none: 60
    std::optional<TFrameRange> Frames;  // none: every frame of the script
    bool Depth = false;
    std::optional<uint16_t> DepthSky;  // --depth-sky, the depth where no ray meets ground; none: 0
    std::string Video;                 // empty: no video
    // The video's and the window's rate; none: the rate the script records, else 30, which the
    // command fills in once it has read the script.
    std::optional<int> Fps;
    std::optional<int> Crf;  // the video's constant quality, 0 lossless to 51; none: DefaultCrf
    bool Window = false;
    bool Help = false;
    std::optional<int> Threads;  // --threads N; none: one a core the process may run on
    bool Resume = false;         // keep the frames the folder holds from the same script and look

    // How the frames look (RenderSettingsFor); what is not given keeps TRenderSettings' default.
    std::optional<int> Samples;
    std::optional<TSunPosition> Sun;  // --sun AZ,ALT
    std::optional<TSolarTime> SunAt;  // --sun-at: the sun at that time over the terrain's centre
    bool NoShadows = false;
    std::optional<TSkyLook> Sky;
    bool NoOcclusion = false;
    bool FlatEarth = false;  // no curvature even on a terrain with a map projection
    std::optional<TGroundColours> Colours;
    std::string ColourFile;            // --colours FILE; empty: none
    std::string Drape;                 // --drape IMAGE; empty: none
    std::string Surround;              // --surround FILE: land beyond the grid; empty: none
    std::optional<double> Water;       // the water surface's elevation; none: no water
    std::optional<double> Exaggerate;  // heights scaled about the lowest elevation; none: 1
    std::optional<double> Haze;

    int Width() const { return Size.value_or(TFrameSize{}).Width; }
    int Height() const { return Size.value_or(TFrameSize{}).Height; }
    double FieldOfView() const { return Fov.value_or(DefaultFieldOfView); }
    int FramesPerSecond() const { return Fps.value_or(DefaultFramesPerSecond); }
    double HeightFactor() const { return Exaggerate.value_or(1); }
};

// play's options: a row each, in the order --help lists them.
const TCommandLine<TPlayOptions>& PlayCommandLine();

// --frames A-B's value; throws THostError "--frames needs A-B, ...".
TFrameRange ReadFrameRange(const std::string& text);

// The options of the arguments over the script's film recipe, whose bytes `bytes` gets. Throws
// THostError for unknown options, malformed or missing values and options that do not go together.
TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments, std::string& bytes);

// Throws THostError for the options of the picture, the look and the video that do not go together.
void CheckPlayOptions(const TPlayOptions& options);

std::string PlayUsage();
