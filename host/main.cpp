// terrain-host: a stand-in terrain host. It serves a terrain (the demo, or an elevation file) to a
// plug-in through the service table and runs the plug-in once. Quiet on success unless --verbose.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "host/close_when_shown.h"
#include "host/commands.h"
#include "host/dem/terrain_options.h"
#include "host/host_options.h"
#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host/player/live_preview.h"
#include "host/player/window_application.h"
#include "host/plugin_loader.h"

#ifndef TERRAIN_HOST_VERSION
#define TERRAIN_HOST_VERSION "0"
#endif

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintTerrain(const THostTerrain& terrain, const std::string& source, double seconds)
{
    std::fprintf(stderr, "terrain-host: %s: %d x %d cells of %g x %g m, elevations %g to %g m, loaded in %.3f s\n",
                 source.c_str(), terrain.Width, terrain.Depth, terrain.CellSizeX, terrain.CellSizeZ,
                 terrain.MinElevation, terrain.MaxElevation, seconds);
}

int Run(const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        if (const TCommand* command = FindCommand(arguments.front())) {
            // A command interrupted says so and leaves no temporary behind; the plug-in's run keeps
            // the signals' defaults.
            InstallInterruptionHandlers();
            return command->Run(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
        }
    const THostOptions options = ParseHostOptions(arguments);
    if (options.Help) {
        std::fputs(HostUsage().c_str(), stdout);
        return 0;
    }
    if (options.Version) {
        std::printf("terrain-host %s\n", TERRAIN_HOST_VERSION);
        return 0;
    }

    const std::string pluginPath = options.PluginPath.empty() ? DefaultPluginPath() : options.PluginPath;
    const TPluginEntryPoints plugin = LoadPlugin(pluginPath);

    char name[256];
    std::memset(name, 0, sizeof name);
    int32_t kind = -1;
    plugin.DescribePlugin(name, &kind);
    name[sizeof name - 1] = '\0';
    if (options.Verbose)
        std::fprintf(stderr, "terrain-host: plug-in \"%s\" (kind %d) from %s\n", name, int(kind), pluginPath.c_str());

    // The preview's windows are the host's own: the host starts Qt, and the plug-in's run then finds
    // the application there and uses it. Checked before the terrain is loaded.
    std::unique_ptr<QApplication> application;
    if (options.Preview) application = StartWindowApplication("--preview");

    const std::string source = TerrainSourceName(options.Terrain);
    const auto loadStart = std::chrono::steady_clock::now();
    THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    if (options.Verbose) PrintTerrain(terrain, source, SecondsSince(loadStart));
    // What became of the file on its way (warped, voids filled, a local origin) is told always: it
    // changes what the coordinates and heights of a script mean.
    std::fputs(TerrainNotes(terrain).c_str(), stderr);

    // The plug-in keeps its own copy of the table; ours need not outlive InitPlugin. The plug-in runs
    // once, so the grid is handed over: a large terrain is not held twice. The preview renders the
    // host's own grid, which it then keeps.
    const THostServices services = options.Preview ? MakeHostServices(terrain) : MakeHandOverServices(terrain);
    plugin.InitPlugin(&services);

    std::unique_ptr<TLivePreview> preview;
    if (options.Preview) preview = std::make_unique<TLivePreview>(terrain, ".", options.FilmArguments);
    std::optional<TCloseWhenShown> closer;
    if (options.CloseWhenShown) closer.emplace(options.Verbose);

    const auto runStart = std::chrono::steady_clock::now();
    const int32_t result = plugin.RunPlugin();
    preview.reset();  // the dialog has closed: its preview goes with it
    if (options.Verbose) std::fprintf(stderr, "terrain-host: the plug-in's run took %.3f s\n", SecondsSince(runStart));
    if (result != 1) {
        std::fprintf(stderr, "terrain-host: the plug-in's run ended with result %d\n", int(result));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        // The arguments after the program's name, read as text from here on.
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TInterrupted& interruption) {
        std::fprintf(stderr, "terrain-host: %s\n", interruption.what());
        return interruption.ExitCode();
    } catch (const THostError& error) {
        std::fprintf(stderr, "terrain-host: %s\n", error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "terrain-host: not enough memory: an allocation of the run failed\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "terrain-host: unexpected failure: %s\n", error.what());
    }
    return 1;
}
