/*
 * Takes a flight command from its script to its output: bytes are read, the path and frame rate
 * decoded from them, frames checked over the terrain, and the result written to a file or standard
 * output. Reading and writing are tied by the run's inputs: ReadFlightScript notes the script as
 * one and WriteToolOutput refuses any path so noted. A command that replaces its own script
 * therefore has to read it with ReadScriptToUpdate, which notes nothing.
 */
#include "host/kit/flight_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "flight/frame_range.h"
#include "flight/script_frames.h"
#include "flight/script_timing.h"
#include "grid/ground.h"
#include "host/kit/interruption.h"
#include "host/kit/run_inputs.h"
#include "util/file_bytes.h"
#include "util/ini_file.h"
#include "util/shown_text.h"

std::string ReadFlightScript(const std::string& path)
{
    std::string bytes = ReadScriptToUpdate(path);
    // Noted only once the read has succeeded; a read that throws leaves no input behind.
    NoteRunInput(path, "the script");
    return bytes;
}

std::string ReadScriptToUpdate(const std::string& path)
{
    return WithHostErrors([&] { return ReadScriptBytes(path); });
}

TScriptPath ReadFlightPath(std::string_view bytes, const std::string& fileName)
{
    // Asked first, so that bytes without the section are told apart as not being script text or as
    // a script without a path, before any entry is decoded.
    if (TIniDocument::FromBytes(bytes).SectionEntries("Path Parameters").empty()) {
        if (const auto notText = NotScriptText(bytes)) throw THostError(fileName + ": " + *notText);
        throw THostError(fileName + ": no [Path Parameters] section: the script holds no path");
    }
    // CheckPathType reports by throwing and ReadScript by an Error beside an empty Path, so each
    // needs its own way into THostError.
    WithHostErrors([&] { CheckPathType(bytes, fileName); });
    TScriptRead read = ReadScript(bytes);
    if (!read.Path) {
        const TScriptError& error = read.Error;
        // The dialog's message quotes the piece as it stands; a terminal would obey its controls.
        throw THostError(fileName + ": " + (error.Entry.empty() ? "" : error.Entry + ": ") + ShownText(error.Message));
    }
    return *read.Path;
}

int ScriptFramesPerSecond(std::optional<int> given, std::string_view bytes, const std::string& fileName)
{
    // Returning before the bytes are looked at lets --fps get past a recorded rate that does not
    // read, which is what the hint below offers.
    if (given) return *given;
    try {
        return RecordedFramesPerSecond(bytes, fileName).value_or(DefaultFramesPerSecond);
    } catch (const TFlightError& error) {
        throw THostError(std::string(error.what()) + " (give --fps N)");
    }
}

TFlightWarnings FlightWarningsOver(const std::vector<TScriptFrame>& frames, const TGridView& grid)
{
    return FlightWarningsOf(CheckFlight(frames, TGround(grid)));
}

void PrintFlightWarnings(const TFlightWarnings& warnings, const std::string& terrainName, int firstNumber)
{
    for (const std::string& line : WarningLines(warnings, terrainName, firstNumber))
        std::fprintf(stderr, "terrain-host: warning: %s\n", line.c_str());
}

std::string SummaryWarnings(const TFlightWarnings& warnings)
{
    const std::string counts = WarningCounts(warnings);
    return counts.empty() ? "" : "; warnings: " + counts;
}

void WriteToolOutput(const std::string& path, std::string_view bytes)
{
    if (path.empty() || path == "-") {
        // A write may only fill the stream's buffer, so a full disk can show as late as the flush;
        // both results are checked.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw THostError(std::string("cannot write to standard output: ") + std::strerror(errno));
        return;
    }
    if (const auto role = InputRoleOf(path))
        throw THostError(path + ": cannot write the output: it is " + *role + ", an input of this run");
    // Whatever size an output had before: only the script reader keeps a limit.
    if (const auto failure = ReplaceFile(path, bytes, std::numeric_limits<size_t>::max()))
        throw THostError(path + ": cannot write the output: " + *failure);
    // An interruption from here on finds the output written.
    SetInterruptionNote(nullptr);
}

std::string NewScriptBytes(const std::string& script, const TScriptPath& path, const std::vector<TScriptFrame>& frames,
                           std::string_view oldBytes, const std::string& cause)
{
    try {
        // The check comes before WriteScript, so that no bytes are made from a frame it refuses.
        RequireFramesInRange(frames, cause);
    } catch (const TFlightError& error) {
        throw THostError(script + ": " + error.what());
    }
    return WriteScript(path, frames, oldBytes);
}

void TakeScriptArgument(std::string& script, const std::string& argument)
{
    // An empty string means no script yet, the same test that RequireScript makes after the
    // arguments are read.
    if (!script.empty()) throw THostError("unexpected argument '" + argument + "': one script at a time (see --help)");
    script = argument;
}

void RequireScript(const std::string& command, const std::string& script)
{
    if (script.empty()) throw THostError(command + " needs a script (see --help)");
}
