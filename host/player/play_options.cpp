#include "host/player/play_options.h"

#include <charconv>

#include "host/dem/flight_tools.h"
#include "host/dem/host_error.h"

namespace {

// The largest frame side we render: beyond it a frame's buffers pass a gigabyte.
constexpr int MaxSide = 16384;

bool ReadWhole(const std::string& text, size_t begin, size_t end, int& value)
{
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value);
    return error == std::errc() && stop == text.data() + end && begin < end;
}

void ReadSize(const std::string& text, TPlayOptions& options)
{
    const size_t x = text.find('x');
    int width = 0, height = 0;
    if (x == std::string::npos || !ReadWhole(text, 0, x, width) || !ReadWhole(text, x + 1, text.size(), height) ||
        width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        throw THostError("--size needs WIDTHxHEIGHT, each 1 to " + std::to_string(MaxSide) + ", not '" + text + "'");
    options.Width = width;
    options.Height = height;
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

}  // namespace

TPlayOptions ParsePlayOptions(const std::vector<std::string>& arguments)
{
    TPlayOptions options;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& option = reader.Name();
        if (ReadTerrainOption(reader, options.Terrain)) continue;
        if (!reader.IsOption())
            TakeScriptArgument(options.Script, option);
        else if (option == "--out")
            options.OutDir = reader.Value();
        else if (option == "--size")
            ReadSize(reader.Value(), options);
        else if (option == "--fov") {
            options.Fov = reader.Number();
            if (!(options.Fov > 0 && options.Fov < 180))
                throw THostError("--fov needs degrees between 0 and 180 (both excluded)");
        } else if (option == "--frames")
            ReadFrames(reader.Value(), options);
        else if (option == "--depth")
            reader.NoValue(), options.Depth = true;
        else if (option == "--video")
            options.Video = reader.Value();
        else if (option == "--fps") {
            options.Fps = reader.Integer(1);
            options.FpsGiven = true;
            if (options.Fps > 1000) throw THostError("--fps needs a whole number of 1 to 1000");
        } else if (option == "--crf") {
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
    CheckTerrainOptions(options.Terrain);
    RequireScript("play", options.Script);
    if (options.Video.empty() && options.Fps != 30 && !options.Window) throw THostError("--fps needs --video FILE");
    if (options.Video.empty() && options.Crf != 18) throw THostError("--crf needs --video FILE");
    if (!options.Window && options.OutDir.empty())
        throw THostError("play needs --out DIR for the frames, or --window (see --help)");
    if (options.Window && (options.Depth || !options.Video.empty() || !options.OutDir.empty()))
        throw THostError("--window shows the frames; --out, --depth and --video write them: give one or the other");
    return options;
}

std::string PlayUsage()
{
    return "Usage: terrain-host play SCRIPT [--terrain FILE|demo] --out DIR [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--depth] [--video FILE.mp4 [--fps N] [--crf N]]\n"
           "       terrain-host play SCRIPT [--terrain FILE|demo] --window [--size WxH] [--fov DEG]\n"
           "                        [--frames A-B] [--fps N]\n"
           "\n"
           "Renders every frame of a saved script (its [Path Data] entries) as a perspective view of the\n"
           "terrain: a pinhole camera at the frame's camera position looking at its target, +Y up; a\n"
           "target height of -1 (the panorama's frames) looks level. The ground is coloured with the plan\n"
           "view's height ramp, shaded by a fixed sun from the north-west, hazed with distance, under a\n"
           "sky. Give the terrain options the script was made on, so that its world coordinates mean the\n"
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
           "                      camera in world units, rounded and at most 65535; 0 where the view\n"
           "                      meets no ground\n"
           "  --video FILE.mp4    also encode the frames into FILE.mp4 through ffmpeg: H.264 in the\n"
           "                      container its extension names (.mp4, .m4v, .mov or .mkv), colours\n"
           "                      converted and tagged as BT.709\n"
           "  --fps N             the video's frames per second, and the player window's (default: the\n"
           "                      rate the script records, else 30)\n"
           "  --crf N             the video's quality, 0 (lossless) to 51; lower is better and larger\n"
           "                      (default 18, which looks like the frames themselves)\n"
           "  --window            a player window: space plays and pauses, the arrow keys step, a click\n"
           "                      on the slider goes to that frame; the view keeps the ratio of --size\n"
           "                      and, where the frames cannot be drawn at --fps, plays them at a lower\n"
           "                      resolution (its title says so), the full frame when paused\n"
           "  --help              show this text\n"
           "\n"
           "Shows progress on stderr when it is a terminal. Exit code: 0, or 1 for an error.\n";
}
