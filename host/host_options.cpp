#include "host/host_options.h"

#include "host/commands.h"
#include "host/kit/option_table.h"
#include "host/plugin_loader.h"

THostOptions ParseHostOptions(const std::vector<std::string>& arguments)
{
    THostOptions options;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        const std::string& option = reader.Name();
        if (ReadTerrainOption(reader, options.Terrain)) continue;
        if (option == "--plugin")
            options.PluginPath = reader.Value();
        else if (option == "--preview")
            reader.NoValue(), options.Preview = true;
        else if (option == "--close-when-shown")
            reader.NoValue(), options.CloseWhenShown = true;
        else if (option == "--verbose" || option == "-v")
            reader.NoValue(), options.Verbose = true;
        else if (option == "--help" || option == "-h")
            reader.NoValue(), options.Help = true;
        else if (option == "--version")
            reader.NoValue(), options.Version = true;
        else
            reader.Unknown();
    }
    CheckTerrainOptions(options.Terrain);
    return options;
}

std::string HostUsage()
{
    std::string usage = "Usage: terrain-host [OPTION]...\n"
                        "       terrain-host COMMAND [OPTION]...\n"
                        "\n"
                        "Loads a terrain plug-in and runs it on a terrain: the built-in demo terrain, or an\n"
                        "elevation raster (GeoTIFF, SRTM .hgt, ESRI ASCII grid .asc, or any other single-band\n"
                        "raster GDAL reads). Prints nothing on success unless asked to.\n"
                        "\n"
                        "Options:\n";
    usage += TerrainOptionsUsage();
    usage += "  --plugin PATH       the plug-in library (default: corvane.kpl beside terrain-host, else\n"
             "                      " +
             (InstalledPluginFolder() / "corvane.kpl").string() + " from terrain-host's folder)\n";
    usage += "  --preview           while the dialog is open, show each script saved into the working\n"
             "                      folder in a player window beside it, playing (the host keeps its\n"
             "                      own copy of the terrain for it)\n"
             "  --close-when-shown  close the plug-in's dialog as soon as its map is shown\n"
             "                      (benchmarks, tests; with --verbose: the time to that moment)\n"
             "  -v, --verbose       print the plug-in's description, the terrain served and the\n"
             "                      timings on stderr\n"
             "  -h, --help          show this help and exit\n"
             "  --version           show the version and exit\n";
    if (!Commands().empty()) {
        usage += "\nCommands (terrain-host COMMAND --help for each):\n";
        for (const TCommand& command : Commands()) usage += UsageLine(command.Name, command.Summary);
    }
    usage += "\n"
             "Rasters are served north up and west left. World X runs east from the raster's west\n"
             "edge (WorldMinX) and world Z south from its north edge (WorldMinZ), both in metres:\n"
             "easting and negated northing, relative to the printed origin when a bound exceeds\n"
             "100000 m (--origin native keeps them). Geographic rasters are warped onto square cells\n"
             "unless --keep-cells; voids enclosed by data are filled from their surroundings and\n"
             "no-data that reaches the raster's edge becomes a floor at the lowest elevation, unless\n"
             "--nodata fill or lowest.\n"
             "Exit code: 0 when the plug-in's run ended normally, 1 otherwise.\n";
    return usage;
}
