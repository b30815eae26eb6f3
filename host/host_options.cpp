/*
 * Reads the plain run's command line into one THostOptions and writes its --help text, both from
 * the same tables of rows, so a row added to a table is parsed and listed alike. The terrain's and
 * the film's rows come from other parts and are joined here with the run's own. Parsing fills the
 * options first; the checks of options against each other follow, because a row sees only its own
 * argument.
 */
#include "host/host_options.h"

#include "host/commands.h"
#include "host/kit/option_table.h"
#include "host/plugin_loader.h"

namespace {

using TRow = TOptionRow<THostOptions>;

// The rows --help lists before its own line.
TOptionTable<THostOptions> RunRows()
{
    // The --plugin help contains a folder worked out at run time, so these rows are built afresh
    // on each call.
    return {
        TRow{"--plugin", "PATH",
             "the plug-in library (default: corvane.kpl beside terrain-host, else\n" +
                 (InstalledPluginFolder() / "corvane.kpl").string() + " from terrain-host's folder)",
             ValueInto(&THostOptions::PluginPath)},
        TRow{"--preview", "",
             "while the dialog is open, show each script saved into the working\n"
             "folder in a player window beside it, playing (the host keeps its\n"
             "own copy of the terrain for it)",
             FlagInto(&THostOptions::Preview)},
        TRow{"--close-when-shown", "",
             "close the plug-in's dialog as soon as its map is shown\n"
             "(benchmarks, tests; with --verbose: the time to that moment)",
             FlagInto(&THostOptions::CloseWhenShown)},
        TRow{"--verbose", "",
             "print the plug-in's description, the terrain served and the\n"
             "timings on stderr",
             FlagInto(&THostOptions::Verbose), "-v"},
    };
}

// The film's rows, for --preview: each read into the film's options, and kept as it was given.
TOptionTable<THostOptions> FilmRows()
{
    TOptionTable<THostOptions> rows;
    // The lambda holds its own copy of the row, so it stays valid after the loop and whatever
    // becomes of the table it came from.
    for (const TOptionRow<TFilmOptions>& row : FilmPreviewRows())
        rows.push_back({row.Name, row.Value, row.Help, [row](TArgumentReader& reader, THostOptions& options) {
                            // The option is rebuilt in its two-argument form: --name=5 is kept as
                            // --name followed by 5.
                            std::vector<std::string> given = {row.Name};
                            // A row with an empty Value is a flag, for which nothing may be taken
                            // from the reader, or the next option would be swallowed.
                            if (!row.Value.empty()) given.push_back(reader.Value());
                            // The value has already been consumed from the outer reader, so the
                            // row reads it from a second reader that holds this option alone.
                            TArgumentReader again(given);
                            // Next() has to come before the row reads: it sets the name that error
                            // messages use and moves on to the value.
                            again.Next();
                            row.Read(again, options.Film);
                            // Appended only once the row has accepted the value. An option given
                            // twice is kept twice, in the order given.
                            options.FilmArguments.insert(options.FilmArguments.end(), given.begin(), given.end());
                        }});
    return rows;
}

// The rows --help lists after its own line.
TOptionTable<THostOptions> AfterHelpRows()
{
    return {TRow{"--version", "", "show the version and exit", FlagInto(&THostOptions::Version)}};
}

const TCommandLine<THostOptions>& HostCommandLine()
{
    // Built on the first call and kept for the rest of the process.
    static const TCommandLine<THostOptions> line{
        Joined<THostOptions>(
            {PartRows(&THostOptions::Terrain, TerrainOptionRows()), RunRows(), FilmRows(), AfterHelpRows()}),
        nullptr};
    return line;
}

}  // namespace

THostOptions ParseHostOptions(const std::vector<std::string>& arguments)
{
    THostOptions options = ParseCommandLine(HostCommandLine(), arguments);
    // Help returns before the checks, so --help beside options that do not go together still shows
    // the help. --version has no such exit and passes through them.
    if (options.Help) return options;
    CheckTerrainOptions(options.Terrain);
    // FilmArguments tells whether any film option was given at all, which Film cannot, since a
    // value equal to its default looks the same there. The first one given is named in the
    // message.
    if (!options.FilmArguments.empty() && !options.Preview)
        throw THostError(options.FilmArguments.front() + " is an option of the film --preview shows: give --preview");
    CheckFilmLook(options.Film);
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
    // The --help line is written by hand between two tables, which is why the rows after it form a
    // table of their own.
    usage += TerrainOptionsUsage() + OptionLines(RunRows()) + UsageLine("-h, --help", "show this help and exit") +
             OptionLines(AfterHelpRows()) +
             "\nThe film --preview shows (over each script's own recipe, [Film]; see film --help):\n" +
             OptionLines(FilmRows());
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
