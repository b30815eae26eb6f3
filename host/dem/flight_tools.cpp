/*
 * Gives command-line tools their way to flight scripts and to output: it reads a script, takes the
 * flight path out of its bytes, and writes results to a file or standard output. Failures here are
 * thrown as THostError.
 */
#include "host/dem/flight_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "flight/script_frames.h"
#include "util/file_bytes.h"
#include "util/ini_file.h"

std::vector<TScriptFrame> ReadFlightFrames(const std::string& path)
{
    return WithHostErrors([&] { return ReadScriptFrames(path); });
}

std::string ReadFlightScript(const std::string& path)
{
    return WithHostErrors([&] { return ReadScriptBytes(path); });
}

TScriptPath ReadFlightPath(std::string_view bytes, const std::string& fileName)
{
    // Text without the section is told apart from bytes that are no script text at all, so the
    // user gets the nearer reason.
    if (TIniDocument::FromBytes(bytes).SectionEntries("Path Parameters").empty()) {
        if (const auto notText = NotScriptText(bytes)) throw THostError(fileName + ": " + *notText);
        throw THostError(fileName + ": no [Path Parameters] section: the script holds no path");
    }
    WithHostErrors([&] { CheckPathType(bytes, fileName); });
    TScriptRead read = ReadScript(bytes);
    // The read reports failure in its result, so it becomes an exception here, led by the entry's
    // name when there is one.
    if (!read.Path) {
        const TScriptError& error = read.Error;
        throw THostError(fileName + ": " + (error.Entry.empty() ? "" : error.Entry + ": ") + error.Message);
    }
    return *read.Path;
}

TPlanMapping PlanMappingOf(const THostTerrain& terrain)
{
    return TPlanMapping(PlanSizeOf(terrain.Width, terrain.Depth), terrain.WorldMinX, terrain.WorldMaxX,
                        terrain.WorldMinZ, terrain.WorldMaxZ);
}

void WriteToolOutput(const std::string& path, std::string_view bytes)
{
    // The flush makes a failed write of buffered bytes show here.
    if (path.empty() || path == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw THostError(std::string("cannot write to standard output: ") + std::strerror(errno));
        return;
    }
    // Whatever size an output had before: only the script reader keeps a limit.
    if (const auto failure = ReplaceFile(path, bytes, std::numeric_limits<size_t>::max()))
        throw THostError(path + ": cannot write the output: " + *failure);
}

void TakeScriptArgument(std::string& script, const std::string& argument)
{
    // An empty string means no script was taken yet, which RequireScript also relies on.
    if (!script.empty()) throw THostError("unexpected argument '" + argument + "': one script at a time (see --help)");
    script = argument;
}

void RequireScript(const std::string& command, const std::string& script)
{
    if (script.empty()) throw THostError(command + " needs a script (see --help)");
}
