#include "host/player/play_options.h"

#include <charconv>
#include <cmath>

#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/kit/view_options.h"

namespace {

// Whether text[begin, end) is a whole number, into value.
bool ReadWhole(const std::string& text, size_t begin, size_t end, int& value)
{
    return ReadWholeNumber(std::string_view(text).substr(begin, end - begin), value);
}

void ReadFrames(const std::string& text, TPlayOptions& options)
{
    const size_t dash = text.find('-');
    int first = 0, last = 0;
    if (dash == std::string::npos || !ReadWhole(text, 0, dash, first) ||
        !ReadWhole(text, dash + 1, text.size(), last) || first < 0 || last < first)
        throw THostError("--frames needs A-B, two frame numbers with A <= B, not '" + text + "'");
    options.FirstFrame = first;
    options.LastFrame = last;
    options.FramesGiven = true;
}

bool ReadDecimal(const std::string& text, size_t begin, size_t end, double& value)
{
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    return error == std::errc() && stop == text.data() + end && begin < end && std::isfinite(value);
}

void ReadSamples(const std::string& text, TPlayOptions& options)
{
    int samples = 0;
    if (!ReadWhole(text, 0, text.size(), samples) || samples < 1 || samples > TRenderSettings::MaxSamples)
        throw THostError("--samples needs a whole number of rays a pixel, 1 to " +
                         std::to_string(TRenderSettings::MaxSamples) + ", not '" + text + "'");
    options.Render.Samples = samples;
}

void ReadSun(const std::string& text, TPlayOptions& options)
{
    const TSunAngles sun = ReadSunAngles(text);
    options.Render.SunAzimuth = sun.Azimuth;
    options.Render.SunAltitude = sun.Altitude;
}

void ReadSunAt(const std::string& text, TPlayOptions& options)
{
    // YYYY-MM-DD HH:MM
    TSolarTime& time = options.SunAt;
    const bool shaped = text.size() == 16 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':';
    if (!shaped || !ReadWhole(text, 0, 4, time.Year) || !ReadWhole(text, 5, 7, time.Month) ||
        !ReadWhole(text, 8, 10, time.Day) || !ReadWhole(text, 11, 13, time.Hour) ||
        !ReadWhole(text, 14, 16, time.Minute) || time.Month < 1 || time.Month > 12 || time.Day < 1 ||
        time.Day > DaysInMonth(time.Year, time.Month) || time.Hour > 23 || time.Minute > 59)
        throw THostError("--sun-at needs \"YYYY-MM-DD HH:MM\", a date and a local solar time (hours 00 to 23), "
                         "not '" +
                         text + "'");
    options.SunAtGiven = true;
}

void ReadColours(const std::string& text, TPlayOptions& options)
{
    if (text == "ramp")
        options.Render.Colours = TGroundColours::Ramp;
    else if (text == "natural")
        options.Render.Colours = TGroundColours::Natural;
    else if (text == "grey")
        options.Render.Colours = TGroundColours::Grey;
    else
        throw THostError("--colours needs ramp, natural or grey, not '" + text + "'");
}

double ReadFactor(const std::string& option, const std::string& text, double low, bool lowIncluded, double high,
                  const std::string& allowed)
{
    double value = 0;
    if (!ReadDecimal(text, 0, text.size(), value) || (lowIncluded ? value < low : value <= low) || value > high)
        throw THostError(option + " needs " + allowed + ", not '" + text + "'");
    return value;
}

}  // namespace

TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments)
{
    TPlayOptions options;
    TArgumentReader reader(arguments);
    bool sunGiven = false;
    while (reader.Next()) {
        const std::string& option = reader.Name();
        if (ReadTerrainOption(reader, options.Terrain)) continue;
        if (!reader.IsOption())
            TakeScriptArgument(options.Script, option);
        else if (option == "--out")
            options.OutDir = reader.Value();
        else if (option == "--size") {
            const TFrameSize size = ReadFrameSize(reader.Value());
            options.Width = size.Width;
            options.Height = size.Height;
        } else if (option == "--fov")
            options.Fov = ReadFieldOfView(reader);
        else if (option == "--frames")
            ReadFrames(reader.Value(), options);
        else if (option == "--depth")
            reader.NoValue(), options.Depth = true;
        else if (option == "--depth-sky") {
            const std::string sky = reader.Value();
            if (sky != "zero" && sky != "far") throw THostError("--depth-sky takes zero or far, not '" + sky + "'");
            options.Render.SkyDepth = sky == "far" ? 65535 : 0;
            options.DepthSkyGiven = true;
        } else if (option == "--video")
            options.Video = reader.Value();
        else if (option == "--fps") {
            options.Fps = reader.Integer(1);
            options.FpsGiven = true;
            if (options.Fps > 1000) throw THostError("--fps needs a whole number of 1 to 1000");
        } else if (option == "--samples")
            ReadSamples(reader.Value(), options);
        else if (option == "--sun")
            ReadSun(reader.Value(), options), sunGiven = true;
        else if (option == "--sun-at")
            ReadSunAt(reader.Value(), options);
        else if (option == "--no-shadows")
            reader.NoValue(), options.Render.Shadows = false;
        else if (option == "--colours")
            ReadColours(reader.Value(), options);
        else if (option == "--drape") {
            options.Drape = reader.Value();
            if (options.Drape.empty()) throw THostError("--drape needs an image file GDAL reads");
        } else if (option == "--water") {
            options.Render.WaterLevel =
                ReadFactor("--water", reader.Value(), -1e7, true, 1e7, "the water's elevation, a number (e.g. 420.5)");
            options.Render.Water = true;
        } else if (option == "--exaggerate")
            options.Exaggerate = ReadFactor("--exaggerate", reader.Value(), 0, false, 100,
                                            "a factor above 0 and at most 100 (1: the heights as they are)");
        else if (option == "--haze")
            options.Render.Haze =
                ReadFactor("--haze", reader.Value(), 0, true, 100, "a strength of 0 (none) to 100; 1 is the default");
        else if (option == "--crf") {
            options.Crf = reader.Integer(0);
            if (options.Crf > 51) throw THostError("--crf needs a whole number of 0 (lossless) to 51");
        } else if (option == "--window")
            reader.NoValue(), options.Window = true;
        else if (option == "--help" || option == "-h")
            reader.NoValue(), options.Help = true;
        else
            reader.Unknown();
    }
    if (options.Help) return options;
    if (sunGiven && options.SunAtGiven) throw THostError("--sun and --sun-at both place the sun: give one of them");
    CheckTerrainOptions(options.Terrain);
    RequireScript("play", options.Script);
    if (options.Video.empty() && options.Fps != 30 && !options.Window) throw THostError("--fps needs --video FILE");
    if (options.Video.empty() && options.Crf != 18) throw THostError("--crf needs --video FILE");
    if (!options.Window && options.OutDir.empty())
        throw THostError("play needs --out DIR for the frames, or --window (see --help)");
    if (options.DepthSkyGiven && !options.Depth) throw THostError("--depth-sky needs --depth");
    if (options.Window && (options.Depth || !options.Video.empty() || !options.OutDir.empty()))
        throw THostError("--window shows the frames; --out, --depth and --video write them: give one or the other");
    return options;
}

std::string PlayUsage()
{
    return "Usage: terrain-host play SCRIPT [--terrain FILE|demo] --out DIR [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--depth [--depth-sky zero|far]]\n"
           "                        [--video FILE.mp4 [--fps N] [--crf N]] [LOOK]\n"
           "       terrain-host play SCRIPT [--terrain FILE|demo] --window [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--fps N] [LOOK]\n"
           "  LOOK: [--samples N] [--sun AZ,ALT | --sun-at \"YYYY-MM-DD HH:MM\"] [--no-shadows]\n"
           "        [--colours ramp|natural|grey] [--drape IMAGE] [--water LEVEL] [--exaggerate F] [--haze F]\n"
           "\n"
           "Renders every frame of a saved script (its [Path Data] entries) as a perspective view of the\n"
           "terrain: a pinhole camera at the frame's camera position looking at its target, +Y up; a\n"
           "target height of -1 (the panorama's frames) looks level. By default edges get 4 rays a pixel, the\n"
           "ground is coloured with the plan view's height ramp, shaded smoothly by a sun in the north-west\n"
           "45 degrees up with the terrain's shadows and the sky's light, hazed with distance into the\n"
           "sky's horizon, under a sky dithered to 8 bits so that it shows no bands. Give the terrain options the "
           "script was made on, so that its world coordinates mean the\n"
           "same ground. Writes frame-NNNN.png (N the script's frame number; existing frame files are\n"
           "replaced, other files left alone) and sheet.png, a contact sheet of at most 64 frames, and\n"
           "prints a one-line summary. With --window, plays the frames in a window instead.\n"
           "\n"
           "Options:\n" +
           TerrainOptionsUsage() +
           "  --out DIR           the folder for the frames (made when missing)\n"
           "  --size WxH          the frames' size in pixels (default 640x360)\n"
           "  --fov DEG           the horizontal field of view in degrees (default 60)\n"
           "  --frames A-B        only the script's frames A to B, both included\n"
           "  --depth             beside each frame a 16-bit grey depth-NNNN.png: the distance from the\n"
           "                      camera in world units to the nearest ground (or water) any of the\n"
           "                      pixel's rays meets, rounded and at most 65535\n"
           "  --depth-sky SKY     the depth where no ray meets ground: zero (default, 0) or far\n"
           "                      (65535)\n"
           "  --video FILE.mp4    also encode the frames into FILE.mp4 through ffmpeg: H.264 in the\n"
           "                      container its extension names (.mp4, .m4v, .mov or .mkv), colours\n"
           "                      converted and tagged as BT.709\n"
           "  --fps N             the video's frames per second, and the player window's (default: the\n"
           "                      rate the script records, else 30)\n"
           "  --crf N             the video's quality, 0 (lossless) to 51; lower is better and larger\n"
           "                      (default 18, which looks like the frames themselves)\n"
           "  --samples N         rays per pixel, 1 to 64, on a fixed stratified pattern (default 4):\n"
           "                      one through each pixel's centre, and all N where a pixel differs\n"
           "                      from a neighbour (edges, ridges, shadow borders); 1: the centre only\n"
           "  --sun AZ,ALT        the sun's azimuth in degrees clockwise from north (270: in the west)\n"
           "                      and altitude above the horizon, 0 to 90 (default 315,45)\n"
           "  --sun-at \"YYYY-MM-DD HH:MM\"\n"
           "                      the sun where it stands over the terrain's centre at that date and\n"
           "                      local mean solar time (noon: the mean sun in the south or north); needs\n"
           "                      a terrain with a map projection\n"
           "  --no-shadows        no shadows cast by the terrain (the sun still shades the slopes)\n"
           "  --colours NAME      ramp: the plan view's height ramp (default); natural: vegetation low,\n"
           "                      rock on steep slopes, snow high, by elevation and slope; grey\n"
           "  --drape IMAGE       lay an image GDAL reads (RGB, RGBA, paletted: an orthophoto, a map)\n"
           "                      over the ground: by its georeference (warped when its spatial\n"
           "                      reference differs from the terrain's), else stretched over the grid\n"
           "  --water LEVEL       a flat water surface at that elevation\n"
           "  --exaggerate F      heights scaled by F about the lowest elevation, and the script's\n"
           "                      cameras and targets with them (default 1)\n"
           "  --haze F            the haze's strength: 0 none, 1 the default (63 % of the colour at 1.5\n"
           "                      times the grid's diagonal), 2 twice as thick\n"
           "  --window            a player window: space plays and pauses, the arrow keys step, a click\n"
           "                      on the slider goes to that frame; the view keeps the ratio of --size\n"
           "                      and, where the frames cannot be drawn at --fps, plays them at a lower\n"
           "                      resolution (its title says so), the full frame when paused\n"
           "  --help              show this text\n"
           "\n"
           "Shows progress on stderr when it is a terminal. The files are written under hidden temporary\n"
           "names and put in place together at the end: a run that fails or is interrupted leaves the\n"
           "folder and the video as they were. Exit code: 0, 1 for an error, 130 or 143 when interrupted\n"
           "by SIGINT or SIGTERM.\n";
}
