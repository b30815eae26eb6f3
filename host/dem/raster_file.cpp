#include "host/dem/raster_file.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>

#include "host/dem/checked_file_system.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/input_file.h"
#include "host/dem/vrt_check.h"
#include "host/kit/host_error.h"

namespace {

// Every file the opened raster reads (a sidecar, an overview, a VRT's sources) is a regular file of
// data, however GDAL found it.
void CheckListedFiles(GDALDataset& dataset)
{
    char** files = dataset.GetFileList();
    try {
        for (char** file = files; file != nullptr && *file != nullptr; ++file) {
            const TInputCheck check = InspectInputFile(*file);
            if (check.Kind == TInputCheck::Special || check.Kind == TInputCheck::Kernel)
                throw THostError(std::string(*file) + ": " + check.Reason);
        }
    } catch (...) {
        CSLDestroy(files);
        throw;
    }
    CSLDestroy(files);
}

}  // namespace

TRasterFile::TRasterFile(const std::string& path, int overviewLevel) : FPins(std::make_unique<TPinnedFiles>())
{
    RegisterGdal();
    TOpenedInput file(path);
    const TInputCheck& check = file.Check();
    if (check.Kind == TInputCheck::Missing && path.compare(0, 4, "/vsi") == 0)
        throw THostError(path + ": one of GDAL's virtual files (/vsi...); terrain-host reads regular files only");
    if (check.Kind != TInputCheck::Regular) throw THostError(path + ": " + check.Reason);
    TSidecarCheck().Check(path);
    CheckVrt(path, file, *FPins);
    if (file.Fd() >= 0) FPins->Pin(path, file.Release());

    CPLErrorReset();
    const std::string level = "OVERVIEW_LEVEL=" + std::to_string(overviewLevel);
    const char* const options[] = {level.c_str(), nullptr};
    FDataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, ReadFormatDrivers(),
                                 overviewLevel >= 0 ? options : nullptr);
    if (FDataset == nullptr) throw THostError(path + ": not a raster GDAL can read (" + LastGdalError() + ")");
    try {
        CheckListedFiles(*FDataset);
    } catch (...) {
        GDALClose(FDataset);
        throw;
    }
}

TRasterFile::~TRasterFile()
{
    if (FDataset != nullptr) GDALClose(FDataset);
}

GDALDataset* TRasterFile::Release()
{
    GDALDataset* dataset = FDataset;
    FDataset = nullptr;
    return dataset;
}
