#include "host/void_fill.h"

#include "host/host_error.h"

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <limits>
#include <string>

namespace {

// Passes of GDAL's 3 x 3 smoothing over the filled cells only: without them a large void shows the
// streaks of the four search directions.
constexpr int SmoothingPasses = 4;

int64_t CountVoids(const float* cells, int64_t count)
{
    return std::count_if(cells, cells + count, [](float value) { return std::isnan(value); });
}

} // namespace

int64_t FillVoids(float* cells, int width, int depth, const std::string& name)
{
    const int64_t count = int64_t(width) * depth;
    const int64_t before = CountVoids(cells, count);
    if (before == 0)
        return 0;

    // Our grid, seen by GDAL as a band of a dataset in memory: filled where it lies.
    GDALAllRegister();
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* dataset = memory->Create("", width, depth, 0, GDT_Float32, nullptr);
    if (dataset == nullptr)
        throw THostError(name + ": cannot set up the no-data filling (" + CPLGetLastErrorMsg() + ")");
    char pointer[64];
    CPLPrintPointer(pointer, cells, sizeof pointer);
    char** bandOptions = CSLSetNameValue(nullptr, "DATAPOINTER", pointer);
    const CPLErr added = dataset->AddBand(GDT_Float32, bandOptions);
    CSLDestroy(bandOptions);
    if (added != CE_None) {
        GDALClose(dataset);
        throw THostError(name + ": cannot set up the no-data filling (" + CPLGetLastErrorMsg() + ")");
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());

    // Search as far as the grid reaches, so that every void is filled however large; GDAL's working
    // grids stay in memory instead of temporary files in the current folder.
    const double searchDistance = std::max(width, depth);
    char** fillOptions = CSLSetNameValue(nullptr, "TEMP_FILE_DRIVER", "MEM");
    CPLErrorReset();
    const CPLErr filled = GDALFillNodata(GDALRasterBand::ToHandle(band), nullptr, searchDistance, 0, SmoothingPasses,
                                         fillOptions, nullptr, nullptr);
    CSLDestroy(fillOptions);
    const std::string reason = CPLGetLastErrorMsg();
    GDALClose(dataset);
    if (filled != CE_None)
        throw THostError(name + ": the no-data filling failed (" + (reason.empty() ? "no reason given" : reason) +
                         ")");
    return before - CountVoids(cells, count);
}
