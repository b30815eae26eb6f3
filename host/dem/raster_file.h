// A raster file (a terrain, a drape) opened through GDAL after the checks of what a raster may reach:
// GDAL's restrictions installed (gdal_setup.h), the file opened once without blocking and checked on
// that descriptor, its sidecars checked, a VRT's sources and limits checked (vrt_check.h), and the
// files the opened raster reads checked again as GDAL lists them. GDAL reads the file and the VRTs
// from the descriptors that were checked.
#pragma once

#include <memory>
#include <string>

class GDALDataset;
class TPinnedFiles;

class TRasterFile {
public:
    // overviewLevel: -1 for the raster itself, otherwise that overview (0 the largest) as the raster.
    // Throws THostError "PATH: reason" (or naming the sidecar or source refused).
    explicit TRasterFile(const std::string& path, int overviewLevel = -1);
    ~TRasterFile();
    TRasterFile(const TRasterFile&) = delete;
    TRasterFile& operator=(const TRasterFile&) = delete;

    // The dataset, until it is released.
    GDALDataset& Dataset() const { return *FDataset; }
    // Hands the dataset over to the caller, who closes it (GDALClose) before this goes: the checked
    // files stay pinned for reads until then.
    GDALDataset* Release();
    // The same raster opened once more from the files checked, for another thread to read beside
    // this one (a dataset is read by one thread at a time); the caller closes it (GDALClose) before
    // this goes. Null when it cannot be opened so.
    GDALDataset* OpenAgain() const;

private:
    // Opens the raster (at FOverviewLevel) with GDAL, from the pinned files.
    GDALDataset* Open() const;

    std::string FPath;
    int FOverviewLevel = -1;
    std::unique_ptr<TPinnedFiles> FPins;
    GDALDataset* FDataset = nullptr;
};

// Why reading `dataset` failed: GDAL's last error, or when it gave none (its direct reads of a
// GeoTIFF fail silently), that the file is cut short when its blocks reach past its end, or "no
// reason given".
std::string ReadFailure(GDALDataset& dataset);
