#include "host/dem/gdal_terrain.h"

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <limits>
#include <ogr_spatialref.h>
#include <vector>

#include "host/dem/float_scan.h"
#include "host/dem/host_error.h"
#include "host/dem/square_cells.h"

namespace {

// GDAL's own error printing is replaced by our messages, which carry its text.
std::string LastGdalError()
{
    const char* text = CPLGetLastErrorMsg();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}

void RegisterGdalOnce()
{
    static const bool registered = [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // Uncompressed GeoTIFFs are read straight into our buffer instead of through GDAL's block
        // cache: a third less time for a large file. A user's own setting is kept.
        if (CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr) == nullptr) CPLSetConfigOption("GTIFF_DIRECT_IO", "YES");
        return true;
    }();
    (void)registered;
}

}  // namespace

TGdalRasterSource::TGdalRasterSource(const std::string& path, int band, bool keepCells) : FPath(path)
{
    RegisterGdalOnce();
    CPLErrorReset();
    FDataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (FDataset == nullptr) throw THostError(path + ": not a raster GDAL can read (" + LastGdalError() + ")");
    try {
        Open(band, keepCells);
    } catch (...) {
        FWarp.reset();
        GDALClose(FDataset);
        throw;
    }
}

TGdalRasterSource::TGdalRasterSource(GDALDataset* dataset, const std::string& name, int band, bool keepCells)
    : FPath(name), FDataset(dataset)
{
    RegisterGdalOnce();
    try {
        Open(band, keepCells);
    } catch (...) {
        FWarp.reset();
        GDALClose(FDataset);
        throw;
    }
}

void TGdalRasterSource::Open(int band, bool keepCells)
{
    const int bands = FDataset->GetRasterCount();
    if (bands == 0) throw THostError(FPath + ": the file has no raster band");
    if (band == 0 && bands > 1)
        throw THostError(FPath + ": the file has " + std::to_string(bands) +
                         " bands; choose the elevation band with --band N (1 to " + std::to_string(bands) + ")");
    if (band > bands)
        throw THostError(FPath + ": --band " + std::to_string(band) + " asked for, but the file has " +
                         std::to_string(bands) + (bands == 1 ? " band" : " bands"));
    const int bandNumber = band == 0 ? 1 : band;
    GDALRasterBand* fileBand = FDataset->GetRasterBand(bandNumber);
    FWidth = fileBand->GetXSize();
    FHeight = fileBand->GetYSize();
    FScale = fileBand->GetScale();
    FOffset = fileBand->GetOffset();

    double transform[6];
    if (FDataset->GetGeoTransform(transform) == CE_None) {
        std::copy(transform, transform + 6, FGeoreference.Transform.begin());
        FGeoreference.Units = TRasterGeoreference::TUnits::Linear;
        if (const OGRSpatialReference* srs = FDataset->GetSpatialRef()) SetUnitsFromSrs(FGeoreference, *srs);
    }
    FOrientation = NorthUp(FGeoreference, FWidth, FHeight);

    if (!keepCells && CellsNeedSquaring(FGeoreference, FHeight)) {
        // The warper turns the raster north up on its own; the warped band marks voids as NaN.
        FWarp = std::make_unique<TSquareCellWarp>(FDataset, bandNumber, FGeoreference, FPath);
        FBand = FWarp->Band();
        FWidth = FWarp->Width();
        FHeight = FWarp->Height();
        FGeoreference = FWarp->Georeference();
        FOrientation = TOrientation();
        return;
    }
    FBand = fileBand;
    int hasNoData = 0;
    FNoData = FBand->GetNoDataValue(&hasNoData);
    FHasNoData = hasNoData != 0;
}

TGdalRasterSource::~TGdalRasterSource()
{
    FWarp.reset();
    if (FDataset != nullptr) GDALClose(FDataset);
}

void TGdalRasterSource::ReadRows(int first, int count, float* cells)
{
    CPLErrorReset();
    // A south-up file is read from its bottom rows up, then turned in place.
    const int fileFirst = FOrientation.FlipRows ? FHeight - first - count : first;
    if (FBand->RasterIO(GF_Read, 0, fileFirst, FWidth, count, cells, FWidth, count, GDT_Float32, 0, 0, nullptr) !=
        CE_None)
        throw THostError(FPath + ": reading rows " + std::to_string(first + 1) + " to " +
                         std::to_string(first + count) + " failed (" + LastGdalError() + ")");
    TurnRows(cells, FWidth, count, FOrientation);
    // The no-data value is compared as the Float32 it became when read.
    const size_t total = size_t(count) * FWidth;
    MarkNoData(cells, total, FHasNoData, float(FNoData));
    if (FScale != 1 || FOffset != 0) {
        for (size_t i = 0; i < total; ++i) cells[i] = float(cells[i] * FScale + FOffset);  // NaN stays NaN
    }
}

bool TGdalRasterSource::ReadAll(float* cells, TLoadProgress& progress)
{
    if (!FWarp) return false;
    FWarp->WarpInto(cells, progress);
    const size_t total = size_t(FWidth) * FHeight;
    MarkNoData(cells, total, false, 0);
    if (FScale != 1 || FOffset != 0) {
        for (size_t i = 0; i < total; ++i) cells[i] = float(cells[i] * FScale + FOffset);  // NaN stays NaN
    }
    return true;
}

GDALDataset* CopyToGdalMemory(TRasterSource& source)
{
    RegisterGdalOnce();
    const int width = source.Width(), height = source.Height();
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* dataset = memory->Create("", width, height, 1, GDT_Float32, nullptr);
    if (dataset == nullptr) throw THostError(source.Name() + ": not enough memory to hold the raster for warping");
    const TRasterGeoreference& georeference = source.Georeference();
    if (georeference.Units != TRasterGeoreference::TUnits::None) {
        double transform[6];
        std::copy(georeference.Transform.begin(), georeference.Transform.end(), transform);
        dataset->SetGeoTransform(transform);
    }
    if (!georeference.SpatialReferenceWkt.empty()) {
        OGRSpatialReference srs;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (srs.importFromWkt(georeference.SpatialReferenceWkt.c_str()) == OGRERR_NONE) dataset->SetSpatialRef(&srs);
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());
    const int strip = std::max(1, std::min(height, (1 << 18) / std::max(1, width)));
    std::vector<float> rows(size_t(strip) * width);
    try {
        for (int first = 0; first < height; first += strip) {
            const int count = std::min(strip, height - first);
            source.ReadRows(first, count, rows.data());
            if (band->RasterIO(GF_Write, 0, first, width, count, rows.data(), width, count, GDT_Float32, 0, 0,
                               nullptr) != CE_None)
                throw THostError(source.Name() + ": cannot copy the raster for warping (" + LastGdalError() + ")");
        }
    } catch (...) {
        GDALClose(dataset);
        throw;
    }
    return dataset;
}
