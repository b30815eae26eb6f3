/*
 * Serves one band of a GDAL raster as rows of single-precision elevations, north row first, with
 * missing cells as NaN and the band's scale and offset applied. Opening picks the band, its
 * georeference and its orientation, and may put a warp to square cells in between; reads then go
 * to whichever band was settled on. Whole-raster reads and reduced overviews use the same format,
 * so their cells agree in meaning. A separate function copies a raster source into a GDAL dataset
 * in memory, in strips.
 */
#include "host/dem/gdal_terrain.h"

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <cstdio>
#include <gdal_priv.h>
#include <limits>
#include <ogr_spatialref.h>
#include <vector>

#include "host/dem/float_scan.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/raster_file.h"
#include "host/dem/square_cells.h"
#include "host/kit/host_error.h"

namespace {

// Ten significant digits keep small values readable: a scale of 1e-09 prints as such, where a
// fixed six decimals would show zero.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Applies the band's scale and offset to `count` cells (NaN stays NaN); throws when they take a value
// beyond a single's range, which would serve infinite elevations.
void ApplyScale(float* cells, size_t count, const TBandFormat& format, const std::string& path)
{
    // The common case of an unscaled band needs no pass over the cells.
    if (format.Scale == 1 && format.Offset == 0) return;
    bool overflowed = false;
    for (size_t i = 0; i < count; ++i) {
        // A cell of 1e38 with scale 10 gives 1e39, past the largest single of about 3.4e38, and
        // becomes infinite. MarkNoData has already turned the file's own infinities into NaN, so
        // an infinity found here comes from the scaling.
        cells[i] = float(cells[i] * format.Scale + format.Offset);
        overflowed |= std::isinf(cells[i]);
    }
    if (overflowed)
        throw THostError(path + ": the band's scale " + Number(format.Scale) + " and offset " + Number(format.Offset) +
                         " take its elevations beyond a single's range");
}

// Reads rows first .. first+count-1 of a `width` x `height` band as the host serves them.
void ReadBandRows(GDALRasterBand& band, int width, int height, const TBandFormat& format, const std::string& path,
                  int first, int count, float* cells)
{
    // Clears older errors, so that a reason quoted below belongs to this read.
    CPLErrorReset();
    // A south-up file is read from its bottom rows up, then turned in place.
    const int fileFirst = format.Orientation.FlipRows ? height - first - count : first;
    // For a flipped band 100 rows high, served rows 0 to 9 come from file rows 90 to 99, which
    // TurnRows then puts in served order. The buffer has the size of the window read, so GDAL does
    // not resample.
    if (band.RasterIO(GF_Read, 0, fileFirst, width, count, cells, width, count, GDT_Float32, 0, 0, nullptr) != CE_None)
        throw THostError(path + ": reading rows " + std::to_string(first + 1) + " to " + std::to_string(first + count) +
                         " failed (" +
                         (band.GetDataset() != nullptr ? ReadFailure(*band.GetDataset()) : LastGdalError()) + ")");
    TurnRows(cells, width, count, format.Orientation);
    // The no-data value is compared as the Float32 it became when read.
    const size_t total = size_t(count) * width;
    // Must come before the scaling, because the no-data value is in the file's stored units: with
    // scale 0.1 a marker of -9999 would become -999.9 and no longer match.
    MarkNoData(cells, total, format.HasNoData, float(format.NoData));
    ApplyScale(cells, total, format, path);
}

// One of a raster's overviews, read as the raster itself is, over the same ground.
class TGdalOverview : public TRasterSource {
public:
    TGdalOverview(GDALRasterBand& band, const TBandFormat& format, const TRasterGeoreference& georeference,
                  const std::string& name)
        : FBand(band), FFormat(format), FGeoreference(georeference), FName(name)
    {}
    int Width() const override { return FBand.GetXSize(); }
    int Height() const override { return FBand.GetYSize(); }
    const TRasterGeoreference& Georeference() const override { return FGeoreference; }
    const std::string& Name() const override { return FName; }
    void ReadRows(int first, int count, float* cells) override
    {
        // Passes the overview's own height, since a flipped read counts its rows from the bottom
        // of this band and not of the full raster.
        ReadBandRows(FBand, Width(), Height(), FFormat, FName, first, count, cells);
    }

private:
    // The band, georeference and name are borrowed from the source that made this overview, so it
    // must not outlive that source. The format is a copy.
    GDALRasterBand& FBand;
    TBandFormat FFormat;
    const TRasterGeoreference& FGeoreference;
    const std::string& FName;
};

}  // namespace

TGdalRasterSource::TGdalRasterSource(const std::string& path, int band, bool keepCells)
    : TGdalRasterSource(std::make_unique<TRasterFile>(path), path, band, keepCells)
{}

TGdalRasterSource::TGdalRasterSource(std::unique_ptr<TRasterFile> file, const std::string& name, int band,
                                     bool keepCells)
    : TGdalRasterSource(file->Release(), name, band, keepCells)
{
    // Delegated construction is over, so a failure here would skip the destructor: nothing fails.
    FFile = std::move(file);
}

// Takes ownership of the dataset, also when opening fails. A constructor that throws never reaches
// its destructor, so the catch block does the same clean-up, dropping the warp before the dataset
// it was built on.
TGdalRasterSource::TGdalRasterSource(GDALDataset* dataset, const std::string& name, int band, bool keepCells)
    : FPath(name), FDataset(dataset)
{
    RegisterGdal();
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
    // Band 0 means the user chose none, which is accepted only when there is a single band to
    // take.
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
    FFormat.Scale = fileBand->GetScale();
    FFormat.Offset = fileBand->GetOffset();
    if (!std::isfinite(FFormat.Scale) || !std::isfinite(FFormat.Offset))
        throw THostError(FPath + ": the band's scale " + Number(FFormat.Scale) + " and offset " +
                         Number(FFormat.Offset) + " are not finite numbers");

    FGeoreference = GeoreferenceOf(*FDataset);
    CheckGeoreference(FGeoreference, FWidth, FHeight, FPath);
    FFormat.Orientation = NorthUp(FGeoreference, FWidth, FHeight);

    // With keepCells the file's cells are served as they are, whatever their shape.
    if (!keepCells && CellsNeedSquaring(FGeoreference, FHeight)) {
        // The warper turns the raster north up on its own; the warped band marks voids as NaN.
        FWarp = std::make_unique<TSquareCellWarp>(FDataset, bandNumber, FGeoreference, FPath);
        FBand = FWarp->Band();
        FWidth = FWarp->Width();
        FHeight = FWarp->Height();
        FGeoreference = FWarp->Georeference();
        // The warped rows are already north up, so the file's orientation is cleared to keep
        // ReadBandRows from turning them again. The scale and offset read above stay, and are
        // applied to the warped cells.
        FFormat.Orientation = TOrientation();
        return;
    }
    FBand = fileBand;
    int hasNoData = 0;
    FFormat.NoData = FBand->GetNoDataValue(&hasNoData);
    FFormat.HasNoData = hasNoData != 0;
}

// The warp goes first because it was built on the dataset closed next.
TGdalRasterSource::~TGdalRasterSource()
{
    FWarp.reset();
    if (FDataset != nullptr) GDALClose(FDataset);
}

void TGdalRasterSource::ReadRows(int first, int count, float* cells)
{
    ReadBandRows(*FBand, FWidth, FHeight, FFormat, FPath, first, count, cells);
}

bool TGdalRasterSource::ReadAll(float* cells, TLoadProgress& progress)
{
    // Without a warp nothing is read and `cells` stays untouched; false tells the caller so.
    if (!FWarp) return false;
    FWarp->WarpInto(cells, progress);
    const size_t total = size_t(FWidth) * FHeight;
    // No marker is compared, as voids are NaN already, but the pass still turns infinities into
    // NaN before ApplyScale looks for overflow.
    MarkNoData(cells, total, false, 0);
    ApplyScale(cells, total, FFormat, FPath);
    return true;
}

// When the base class does not settle on the whole raster, takes the largest overview that is no
// smaller than the served grid in either direction and passes FewEnoughToAverage. For a 1000 x
// 1000 grid, a 500 x 500 overview is passed over, and 4000 x 4000 wins over 2000 x 2000 if both
// pass. Null means none fits.
TRasterSource* TGdalRasterSource::LevelFor(int servedWidth, int servedHeight)
{
    if (TRasterSource* whole = TRasterSource::LevelFor(servedWidth, servedHeight)) return whole;
    GDALRasterBand* best = nullptr;
    for (int i = 0; i < FBand->GetOverviewCount(); ++i) {
        GDALRasterBand* overview = FBand->GetOverview(i);
        if (overview == nullptr) continue;
        const int width = overview->GetXSize(), height = overview->GetYSize();
        if (width < servedWidth || height < servedHeight || !FewEnoughToAverage(width, height)) continue;
        // Areas are compared in 64 bits: 50000 x 50000 is 2.5 billion cells, more than a 32-bit
        // int holds.
        if (best == nullptr || int64_t(width) * height > int64_t(best->GetXSize()) * best->GetYSize()) best = overview;
    }
    if (best == nullptr) return nullptr;
    // This source keeps the level, so a pointer returned earlier dies when a later call replaces
    // it.
    FLevel = std::make_unique<TGdalOverview>(*best, FFormat, FGeoreference, FPath);
    return FLevel.get();
}

TRasterGeoreference GeoreferenceOf(GDALDataset& dataset)
{
    TRasterGeoreference georeference;
    double transform[6];
    // Without a geotransform the default georeference is returned and any spatial reference is
    // ignored. With one, units count as linear unless the spatial reference changes them.
    if (dataset.GetGeoTransform(transform) == CE_None) {
        std::copy(transform, transform + 6, georeference.Transform.begin());
        georeference.Units = TRasterGeoreference::TUnits::Linear;
        if (const OGRSpatialReference* srs = dataset.GetSpatialRef()) SetUnitsFromSrs(georeference, *srs);
    }
    return georeference;
}

// The caller owns the returned dataset and must close it.
GDALDataset* CopyToGdalMemory(TRasterSource& source)
{
    RegisterGdal();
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
        // Keeps x, or longitude, as the first axis to match the geotransform, even where the
        // reference system's authority puts latitude first. Text that cannot be parsed leaves the
        // dataset without a spatial reference.
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (srs.importFromWkt(georeference.SpatialReferenceWkt.c_str()) == OGRERR_NONE) dataset->SetSpatialRef(&srs);
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    // Declares NaN as no-data, so that void cells count as missing in the copy.
    band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());
    // A strip holds about 262144 cells, or 1 MB: 262 rows at width 1000. It is at least one row,
    // for very wide rasters, and at most the whole height.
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
