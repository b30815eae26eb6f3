// Any single-band raster GDAL opens (GeoTIFF, SRTM .hgt, ...), read through GDAL north up and west
// left, and warped onto square cells when its cells are not square on the ground.
#pragma once

#include <memory>
#include <string>

#include "host/dem/raster_source.h"

class GDALDataset;
class GDALRasterBand;
class TRasterFile;
class TSquareCellWarp;

// How a band's values become the elevations served: its orientation, no-data value, scale and offset.
struct TBandFormat {
    TOrientation Orientation;
    bool HasNoData = false;
    double NoData = 0;
    double Scale = 1;
    double Offset = 0;
};

class TGdalRasterSource : public TRasterSource {
public:
    // band: 1-based, or 0 for "the only band" (a file with several bands then asks for --band).
    // keepCells: serve the file's cells as they are, square on the ground or not.
    // Opened as raster_file.h says. Throws THostError naming the file and the reason when it cannot be
    // opened or has no such band.
    TGdalRasterSource(const std::string& path, int band, bool keepCells);
    // The same over a dataset already open (a raster in memory), which this source then owns; `name`
    // names it in messages.
    TGdalRasterSource(GDALDataset* dataset, const std::string& name, int band, bool keepCells);
    ~TGdalRasterSource() override;
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    const TRasterGeoreference& Georeference() const override { return FGeoreference; }
    const std::string& Name() const override { return FPath; }
    // True when the cells served are the warped square cells.
    bool Warped() const { return FWarp != nullptr; }
    // Reads through GDAL as Float32, rows from the north edge and columns from the west edge;
    // no-data values and non-finite values come back as NaN, scale and offset of the band applied.
    // Throws THostError when the scale or offset take an elevation beyond a single's range.
    void ReadRows(int first, int count, float* cells) override;
    // A warped raster is warped straight into `cells`, on every core; others are read by rows.
    bool ReadAll(float* cells, TLoadProgress& progress) override;
    // Beyond MaxAveragedCells, the largest of the band's overviews that is at most that many cells and
    // at least the served size.
    TRasterSource* LevelFor(int servedWidth, int servedHeight) override;

private:
    TGdalRasterSource(std::unique_ptr<TRasterFile> file, const std::string& name, int band, bool keepCells);
    void Open(int band, bool keepCells);

    std::unique_ptr<TRasterFile> FFile;  // the checked files GDAL reads, when opened from a file
    std::string FPath;
    GDALDataset* FDataset = nullptr;
    GDALRasterBand* FBand = nullptr;  // the band read: the file's, or the warped one
    std::unique_ptr<TSquareCellWarp> FWarp;
    int FWidth = 0;
    int FHeight = 0;
    TBandFormat FFormat;
    TRasterGeoreference FGeoreference;
    std::unique_ptr<TRasterSource> FLevel;  // the overview read, when one is
};

// Where a dataset lies: its geotransform and the units of its spatial reference, as the file says
// (unchecked: see CheckGeoreference).
TRasterGeoreference GeoreferenceOf(GDALDataset& dataset);

// A GDAL dataset in memory holding every row of `source` (Float32, no-data cells NaN) with its
// transform and spatial reference: for warping a raster read by our own reader. The caller owns it.
GDALDataset* CopyToGdalMemory(TRasterSource& source);
