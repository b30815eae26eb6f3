// Helpers of the host's tests: a temporary folder, small rasters written through GDAL, and
// terrain-host run as a process.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

struct TRasterSpec {
    int Width = 1;
    int Height = 1;
    int Bands = 1;
    std::vector<float> Values;  // band after band, each row-major from the top row
    bool HasTransform = true;
    std::array<double, 6> GeoTransform{0, 1, 0, 0, 0, -1};
    std::string Srs;  // anything GDAL's SetFromUserInput takes ("EPSG:32633"); empty for none
    std::optional<double> NoData;
};

// A projected 3 x 2 raster in UTM zone 33N with 30 m cells, its top-left corner at easting 500000 and
// northing 4000000; elevations 100 to 650.5.
inline TRasterSpec SmallUtmRaster()
{
    TRasterSpec spec;
    spec.Width = 3;
    spec.Height = 2;
    spec.Values = {100, 200, 300, 400, 500, 650.5f};
    spec.GeoTransform = {500000, 30, 0, 4000000, 0, -30};
    spec.Srs = "EPSG:32633";
    return spec;
}

// Writes `spec` with the GDAL driver `driver` ("GTiff", "AAIGrid", ...), as Float32.
void WriteRaster(const std::string& path, const std::string& driver, const TRasterSpec& spec);

void WriteText(const std::string& path, const std::string& text);

struct THostRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Runs the built terrain-host with `arguments`, the environment extended by `environment`
// ("NAME=value" entries).
THostRun RunHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// `err` without play's progress lines ("play: 3/8 frames ..."), which a stderr that is not a terminal
// gets, so that a test can look at the messages alone.
std::string WithoutProgress(const std::string& err);

// The shell command line that RunHost runs, without its redirections: to be put into a longer one
// (ulimit first, timeout around it, several runs at once).
std::string HostCommandLine(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment = {});

// terrain-host started as RunHost starts it but not waited for, so that a test can signal it while it
// runs. Killed and waited for when it goes out of scope.
class TBackgroundHost {
public:
    TBackgroundHost(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~TBackgroundHost();
    TBackgroundHost(const TBackgroundHost&) = delete;
    TBackgroundHost& operator=(const TBackgroundHost&) = delete;

    int Pid() const { return FPid; }
    void Signal(int signal) const;
    // Waits for the run to end.
    THostRun Wait();

private:
    TTempDir FOutputs;
    int FPid = -1;
};

// The "key value" lines of the recording plug-in's report.
std::map<std::string, std::string> ReadReport(const std::string& path);

// Runs a shell command line (for other programs the tests compare with).
THostRun RunHostless(const std::string& commandLine);
