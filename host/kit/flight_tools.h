// What the flight commands (check, export, retime, lift, template) share: the script read with the
// host's errors, outputs written whole, and what their command lines have in common.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flight/flight_error.h"
#include "flight/flight_warnings.h"
#include "flight/path_records.h"
#include "flight/script_codec.h"
#include "grid/grid_view.h"
#include "host/kit/host_error.h"
#include "host/kit/option_table.h"
#include "host/kit/recipe_options.h"

// The bytes of the script at `path`, read safely and noted as an input of the run. Throws THostError
// naming the file.
std::string ReadFlightScript(const std::string& path);

// The same for a script that the command's output replaces, keeping its other sections: read as an
// input is, but free to be written.
std::string ReadScriptToUpdate(const std::string& path);

// The [Path Parameters] of a script's bytes. Throws THostError naming the file, and the entry that
// failed, when there are none (naming UTF-16 text and binary files as such) or they do not read.
TScriptPath ReadFlightPath(std::string_view bytes, const std::string& fileName);

// The frame rate for a script's times and video: `given` when the user gave one, else the rate the
// script records, else DefaultFramesPerSecond. Throws THostError naming the file and the entry when the
// recorded rate does not read.
int ScriptFramesPerSecond(std::optional<int> given, std::string_view bytes, const std::string& fileName);

// What is wrong with the frames over the terrain of `grid` (FlightWarningsOf its check).
TFlightWarnings FlightWarningsOver(const std::vector<TScriptFrame>& frames, const TGridView& grid);

// Writes each warning to stderr, "terrain-host: warning: ...", frames numbered from `firstNumber`.
void PrintFlightWarnings(const TFlightWarnings& warnings, const std::string& terrainName, int firstNumber = 0);

// What a command's summary line adds for the warnings: "; warnings: " and their counts, or nothing.
std::string SummaryWarnings(const TFlightWarnings& warnings);

// Writes `bytes` whole to `path` (a temporary file beside it, synced, renamed over it), or to
// standard output when `path` is empty or "-". Throws THostError naming the file, also when `path` is
// one of the run's inputs (host/kit/run_inputs.h).
void WriteToolOutput(const std::string& path, std::string_view bytes);

// The bytes of a new script of `path` and `frames` over `oldBytes` (WriteScript), for the output of a
// command run on `script`. Throws THostError naming the script and the frame when a frame holds a
// value no script holds (RequireFramesInRange), which `cause` ("retiming", ...) gave it.
std::string NewScriptBytes(const std::string& script, const TScriptPath& path, const std::vector<TScriptFrame>& frames,
                           std::string_view oldBytes, const std::string& cause);

// A positional SCRIPT argument: throws THostError when a second one is given.
void TakeScriptArgument(std::string& script, const std::string& argument);

// The --out row of a command that writes a new script.
template <typename TOptions> TOptionRow<TOptions> NewScriptRow(std::string TOptions::*field)
{
    return {"--out", "FILE", "the new script (written whole or not at all; not SCRIPT itself)", ValueInto(field)};
}

// A command line's positional SCRIPT, taken into `field` as TakeScriptArgument does.
template <typename TOptions> auto ScriptArgument(std::string TOptions::*field)
{
    return [field](TOptions& options, const std::string& argument) { TakeScriptArgument(options.*field, argument); };
}

// Throws THostError "COMMAND needs a script (see --help)" when `script` is empty.
void RequireScript(const std::string& command, const std::string& script);

// Runs `work`, turning the flight code's errors into the host's.
template <typename Work> auto WithHostErrors(Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const TFlightError& error) {
        throw THostError(error.what());
    }
}

// The options of COMMAND SCRIPT ...: the arguments read alone first, for --help and the script, which
// `bytes` then gets (ReadFlightScript); then read again over the script's film recipe, which gives the
// defaults (ParseWithRecipe). Throws THostError as those do, and when no script is given.
template <typename TOptions>
TOptions ParseScriptCommandLine(const TCommandLine<TOptions>& line, const std::vector<std::string>& arguments,
                                const std::string& command, std::string& bytes, const TRecipeTaking& takes = {})
{
    const TOptions given = ParseCommandLine(line, arguments);
    if (given.Help) return given;
    RequireScript(command, given.Script);
    bytes = ReadFlightScript(given.Script);
    return ParseWithRecipe(line, arguments, ReadFilmRecipe(bytes), given.Script, takes);
}
