/*
 * Shared steps of the command-line tools: reading a script, taking and requiring its argument, and
 * writing the result, with the flight library's calls run through WithHostErrors.
 */
#include "host/flight_tools.h"

#include "flight/atomic_file.h"
#include "flight/script_frames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<TScriptFrame> ReadFlightFrames(const std::string& path)
{
    return WithHostErrors([&] { return ReadScriptFrames(path); });
}

std::string ReadFlightScript(const std::string& path)
{
    return WithHostErrors([&] { return ReadScriptBytes(path); });
}

void WriteToolOutput(const std::string& path, std::string_view bytes)
{
    // The flush is part of the check: stdout is buffered, so a full disk may show only when the
    // bytes leave the buffer.
    if (path.empty() || path == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw THostError(std::string("cannot write to standard output: ") + std::strerror(errno));
        return;
    }
    WithHostErrors([&] { WriteFileAtomically(path, bytes); });
}

void TakeScriptArgument(std::string& script, const std::string& argument)
{
    // Empty stands for "no script yet", so an empty argument does not count as one and
    // RequireScript still refuses it.
    if (!script.empty()) throw THostError("unexpected argument '" + argument + "': one script at a time (see --help)");
    script = argument;
}

void RequireScript(const std::string& command, const std::string& script)
{
    if (script.empty()) throw THostError(command + " needs a script (see --help)");
}

std::string FlightTerrainUsage()
{
    return TerrainOptionsUsage() + "  --help              show this text\n";
}
