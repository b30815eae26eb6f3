/*
 * Opens a raster through GDAL and serves one band of it as rows of Float32 elevations. The
 * constructor registers GDAL, picks the band and takes its size, no-data value, scale, offset and
 * georeference; ReadRows then uses these for each block of rows. Both clear GDAL's last error
 * before they call it, so the reason in a message belongs to that call.
 */
#include "host/gdal_terrain.h"

#include "host/float_scan.h"
#include "host/host_error.h"

#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <limits>
#include <ogr_spatialref.h>

namespace {

// GDAL's own error printing is replaced by our messages, which carry its text.
std::string LastGdalError()
{
    const char* text = CPLGetLastErrorMsg();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}

void RegisterGdalOnce()
{
    // A static local is initialised once, by the first source opened, even when threads race to
    // it.
    static const bool registered = [] {
        GDALAllRegister();
        // The quiet handler prints nothing, but GDAL still records the last error, which
        // LastGdalError reads. It applies to GDAL as a whole, not to one dataset.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // Uncompressed GeoTIFFs are read straight into our buffer instead of through GDAL's block
        // cache: a third less time for a large file. A user's own setting is kept.
        if (CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr) == nullptr)
            CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
        return true;
    }();
    (void)registered;
}

} // namespace

TGdalRasterSource::TGdalRasterSource(const std::string& path, int band) : FPath(path)
{
    RegisterGdalOnce();
    CPLErrorReset();
    FDataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (FDataset == nullptr)
        throw THostError(path + ": not a raster GDAL can read (" + LastGdalError() + ")");

    const int bands = FDataset->GetRasterCount();
    if (bands == 0)
        throw THostError(path + ": the file has no raster band");
    // With 3 bands, band 0 is refused here as ambiguous and band 4 by the next check; with a
    // single band, 0 picks band 1.
    if (band == 0 && bands > 1)
        throw THostError(path + ": the file has " + std::to_string(bands) +
                         " bands; choose the elevation band with --band N (1 to " + std::to_string(bands) + ")");
    if (band > bands)
        throw THostError(path + ": --band " + std::to_string(band) + " asked for, but the file has " +
                         std::to_string(bands) + (bands == 1 ? " band" : " bands"));
    // GDAL numbers bands from 1. The band belongs to the dataset and goes with it, so it is not
    // released separately.
    FBand = FDataset->GetRasterBand(band == 0 ? 1 : band);
    FWidth = FBand->GetXSize();
    FHeight = FBand->GetYSize();

    // GDAL returns a number even for a band without a no-data value; only the flag tells whether
    // it counts.
    int hasNoData = 0;
    FNoData = FBand->GetNoDataValue(&hasNoData);
    FHasNoData = hasNoData != 0;
    FScale = FBand->GetScale();
    FOffset = FBand->GetOffset();

    double transform[6];
    // Without a geotransform the georeference keeps its defaults. With one, units are taken as
    // linear unless the spatial reference changes them.
    if (FDataset->GetGeoTransform(transform) == CE_None) {
        std::copy(transform, transform + 6, FGeoreference.Transform.begin());
        FGeoreference.Units = TRasterGeoreference::TUnits::Linear;
        if (const OGRSpatialReference* srs = FDataset->GetSpatialRef())
            SetUnitsFromSrs(FGeoreference, *srs);
    }
}

TGdalRasterSource::~TGdalRasterSource()
{
    if (FDataset != nullptr)
        GDALClose(FDataset);
}

void TGdalRasterSource::ReadRows(int first, int count, float* cells)
{
    CPLErrorReset();
    // The window and the buffer have the same size, so GDAL converts the type but does not
    // resample. The zero spacings mean packed rows: `cells` must hold count * FWidth floats.
    if (FBand->RasterIO(GF_Read, 0, first, FWidth, count, cells, FWidth, count, GDT_Float32, 0, 0, nullptr) !=
        CE_None)
        throw THostError(FPath + ": reading rows " + std::to_string(first + 1) + " to " +
                         std::to_string(first + count) + " failed (" + LastGdalError() + ")");
    // The no-data value is compared as the Float32 it became when read.
    const size_t total = size_t(count) * FWidth;
    // Marking comes before scaling because no-data is stated in stored values: with no-data -9999
    // and scale 0.1, a void would become -999.9 and no longer match.
    MarkNoData(cells, total, FHasNoData, float(FNoData));
    if (FScale != 1 || FOffset != 0) {
        for (size_t i = 0; i < total; ++i)
            cells[i] = float(cells[i] * FScale + FOffset); // NaN stays NaN
    }
}
