// Any single-band raster GDAL opens (GeoTIFF, SRTM .hgt, ...), read through GDAL.
#pragma once

#include "host/raster_source.h"

#include <string>

class GDALDataset;
class GDALRasterBand;

class TGdalRasterSource : public TRasterSource {
public:
    // band: 1-based, or 0 for "the only band" (a file with several bands then asks for --band).
    // Throws THostError naming the file and the reason when it cannot be opened or has no such band.
    TGdalRasterSource(const std::string& path, int band);
    ~TGdalRasterSource() override;
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    const TRasterGeoreference& Georeference() const override { return FGeoreference; }
    const std::string& Name() const override { return FPath; }
    // Reads through GDAL as Float32; no-data values and non-finite values come back as NaN, scale and
    // offset of the band applied.
    void ReadRows(int first, int count, float* cells) override;

private:
    std::string FPath;
    GDALDataset* FDataset = nullptr;
    GDALRasterBand* FBand = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FHasNoData = false;
    double FNoData = 0;
    double FScale = 1;
    double FOffset = 0;
    TRasterGeoreference FGeoreference;
};
