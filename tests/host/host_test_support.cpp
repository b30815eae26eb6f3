/*
 * Runs programs through the shell with their output caught in files, and makes the folders,
 * rasters and text files they work on. A foreground run waits and reads its output back before its
 * temporary folder is deleted; a background run keeps the folder as a member, so the output can
 * still be read after a signal. Exit codes follow the shell's convention of 128 plus the signal
 * number.
 */
#include "host_test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_files.h"

TTempDir::TTempDir()
{
    // mkdtemp replaces the X characters in place, so it needs a writable buffer; the result is a
    // new folder with a unique name, and tests running side by side do not meet.
    std::string pattern = (std::filesystem::temp_directory_path() / "terrain-host-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TTempDir::~TTempDir()
{
    // With an error code remove_all reports a failure without throwing; an exception leaving the
    // destructor would end the test program.
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
}

void WriteRaster(const std::string& path, const std::string& driverName, const TRasterSpec& spec)
{
    // Drivers can be looked up by name only after registration; repeating the call for each raster
    // changes nothing.
    GDALAllRegister();
    // Rasters are built in memory and copied out, as drivers such as AAIGrid only copy.
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* dataset = memory->Create("", spec.Width, spec.Height, spec.Bands, GDT_Float32, nullptr);
    if (spec.HasTransform) {
        double transform[6];
        std::copy(spec.GeoTransform.begin(), spec.GeoTransform.end(), transform);
        dataset->SetGeoTransform(transform);
    }
    if (!spec.Srs.empty()) {
        OGRSpatialReference srs;
        srs.SetFromUserInput(spec.Srs.c_str());
        dataset->SetSpatialRef(&srs);
    }
    const size_t bandCells = size_t(spec.Width) * spec.Height;
    for (int band = 1; band <= spec.Bands; ++band) {
        GDALRasterBand* raster = dataset->GetRasterBand(band);
        // Tests whether a value is present, not whether it is non-zero, so a no-data value of 0 is
        // set too.
        if (spec.NoData) raster->SetNoDataValue(*spec.NoData);
        // RasterIO takes a non-const buffer even for writing, though it only reads from it then.
        // Values must hold Width * Height * Bands numbers: in a 2 x 1 raster, band 2 starts at
        // index (2 - 1) * 2 = 2.
        auto* cells = const_cast<float*>(spec.Values.data() + (band - 1) * bandCells);
        if (raster->RasterIO(GF_Write, 0, 0, spec.Width, spec.Height, cells, spec.Width, spec.Height, GDT_Float32, 0, 0,
                             nullptr) != CE_None)
            throw std::runtime_error("writing the test raster failed");
    }
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
    // FALSE turns off strict copying, so a format that cannot keep everything may still write the
    // raster.
    GDALDataset* copy = driver->CreateCopy(path.c_str(), dataset, FALSE, nullptr, nullptr, nullptr);
    if (copy == nullptr) throw std::runtime_error("writing " + path + " failed");
    // Closing flushes the copy to disk, which must happen before another process opens it.
    GDALClose(copy);
    GDALClose(dataset);
}

void WriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so the file is closed when this statement ends. Binary mode keeps
    // line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string HostCommandLine(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::string command = "env";
    for (const auto& entry : environment) command += " " + Quoted(entry);
    command += " " + Quoted(TERRAIN_HOST_BINARY);
    for (const auto& argument : arguments) command += " " + Quoted(argument);
    return command;
}

THostRun RunHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    TTempDir outputs;
    // With stdin at /dev/null a program that reads input gets its end at once and does not hang
    // the test.
    const std::string command = HostCommandLine(arguments, environment) + " >" + Quoted(outputs.File("out")) + " 2>" +
                                Quoted(outputs.File("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    THostRun run;
    // A killed program is normally reported by the shell as exit code 128 + n; the second branch
    // gives the same number when the shell's own process ends by the signal. SIGTERM, 15, gives
    // 143.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadBytes(outputs.File("out"));
    run.Err = ReadBytes(outputs.File("err"));
    return run;
}

TBackgroundHost::TBackgroundHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // exec lets the command take over the shell's process, so FPid is the host itself and a signal
    // reaches it, not a shell in front of it.
    const std::string command = "exec " + HostCommandLine(arguments, environment) + " >" +
                                Quoted(FOutputs.File("out")) + " 2>" + Quoted(FOutputs.File("err")) + " </dev/null";
    FPid = ::fork();
    if (FPid == 0) {
        // The run is to be signalled, even where the tests run as a job that ignores SIGINT.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (FPid < 0) throw std::runtime_error("fork failed");
}

TBackgroundHost::~TBackgroundHost()
{
    // A positive FPid means a child that has not been waited for; Wait then collects it, so no
    // zombie stays behind.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        Wait();
    }
}

void TBackgroundHost::Signal(int signal) const
{
    if (FPid > 0) ::kill(FPid, signal);
}

THostRun TBackgroundHost::Wait()
{
    THostRun run;
    // A second call has no process left and returns the defaults, exit code -1 and empty output.
    if (FPid <= 0) return run;
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {}
    // Once collected, the number may be given to another process, so it is dropped before anything
    // could signal it.
    FPid = -1;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadBytes(FOutputs.File("out"));
    run.Err = ReadBytes(FOutputs.File("err"));
    return run;
}

std::map<std::string, std::string> ReadReport(const std::string& path)
{
    // The key ends at the first white space and the rest of the line is the value, less its one
    // separating space: "heights 100 200" gives "100 200". A repeated key keeps its last value,
    // and a file that cannot be opened gives an empty map.
    std::map<std::string, std::string> report;
    std::ifstream file(path);
    std::string key, value;
    while (file >> key && std::getline(file, value)) report[key] = value.empty() ? value : value.substr(1);
    return report;
}

THostRun RunHostless(const std::string& commandLine)
{
    TTempDir outputs;
    // The command is not quoted, so shell syntax works in it, but the redirections bind to its
    // last command only; several commands need to be grouped by the caller.
    const std::string command =
        commandLine + " >" + Quoted(outputs.File("out")) + " 2>" + Quoted(outputs.File("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    THostRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadBytes(outputs.File("out"));
    run.Err = ReadBytes(outputs.File("err"));
    return run;
}

std::string WithoutProgress(const std::string& err)
{
    std::string kept;
    size_t begin = 0;
    while (begin < err.size()) {
        size_t end = err.find('\n', begin);
        // The line keeps its line break, and a last line without one runs to the end, so the kept
        // text is unchanged byte for byte.
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(begin, end - begin);
        // Both marks are needed to drop a line, so other messages that start with "play: " stay.
        if (line.rfind("play: ", 0) != 0 || line.find(" frames (") == std::string::npos) kept += line;
        begin = end;
    }
    return kept;
}
