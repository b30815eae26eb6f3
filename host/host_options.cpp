#include "host/host_options.h"

#include "host/host_error.h"

#include <charconv>

namespace {

int PositiveInteger(const std::string& option, const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        throw THostError(option + " needs a whole number of at least 1, not '" + text + "'");
    return value;
}

} // namespace

THostOptions ParseHostOptions(const std::vector<std::string>& arguments)
{
    THostOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool hasValue = false;
        if (const size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            hasValue = true;
        }
        auto takeValue = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= arguments.size())
                throw THostError(option + " needs a value");
            return arguments[++i];
        };
        auto noValue = [&]() {
            if (hasValue)
                throw THostError(option + " takes no value");
        };
        if (option == "--terrain")
            options.TerrainFile = takeValue();
        else if (option == "--band")
            options.Band = PositiveInteger(option, takeValue());
        else if (option == "--max-size")
            options.MaxSize = PositiveInteger(option, takeValue());
        else if (option == "--plugin")
            options.PluginPath = takeValue();
        else if (option == "--close-when-shown")
            noValue(), options.CloseWhenShown = true;
        else if (option == "--help" || option == "-h")
            noValue(), options.Help = true;
        else if (option == "--version")
            noValue(), options.Version = true;
        else
            throw THostError("unknown option '" + arguments[i] + "' (see --help)");
    }
    if (options.TerrainFile.empty() && options.Band != 0)
        throw THostError("--band needs --terrain FILE");
    return options;
}

std::string HostUsage()
{
    return "Usage: terrain-host [options]\n"
           "\n"
           "Loads a terrain plug-in and runs it on a terrain: the built-in demo terrain, or an\n"
           "elevation raster (GeoTIFF, SRTM .hgt, ESRI ASCII grid .asc, or any other single-band\n"
           "raster GDAL reads).\n"
           "\n"
           "Options:\n"
           "  --terrain FILE      serve the elevations of FILE instead of the demo terrain\n"
           "  --band N            the band of FILE that holds the elevations (for files with several)\n"
           "  --max-size N        resample (area average) so that the longer side is at most N cells\n"
           "  --plugin PATH       the plug-in library (default: corvane.kpl beside terrain-host)\n"
           "  --close-when-shown  close the plug-in's dialog as soon as its map is shown and print\n"
           "                      the time from start to that moment on stderr (benchmarks, tests)\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "World X runs east from the raster's west edge (WorldMinX) and world Z south from its\n"
           "north edge (WorldMinZ), both in metres; no-data cells get the lowest valid elevation.\n"
           "Exit code: 0 when the plug-in's run ended normally, 1 otherwise.\n";
}
