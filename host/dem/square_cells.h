// Warping rasters whose cells are not square on the ground (geographic rasters, projected ones with
// unequal cell sizes) onto square cells, through GDAL's warper.
//
// The target is a transverse Mercator projection centred on the raster (latitude of origin and
// central meridian at the raster's centre, scale 1, no false easting or northing, on the raster's own
// datum): conformal, so shapes are kept, and its metres are ground metres to 0.1 % within 280 km of
// the centre. Cells are square, of the geometric mean of the raster's two ground spacings at its
// centre (so the cell count stays about the same), bilinear. The warped grid is the largest rectangle
// of the projection that lies inside the raster (its edges are slight curves there), so that every
// served cell has data: a thin sliver along the edges is left out. A raster with a transform but no
// spatial reference keeps its coordinates and only gets square cells.
#pragma once

#include <string>

#include "host/dem/georeference.h"

class GDALDataset;
class GDALRasterBand;
class TLoadProgress;

// The grid of square cells a raster of width x height cells is warped onto: its size and its place
// (linear units, metres in the local projection, and its WKT). Throws THostError naming `name` when
// GDAL cannot project the raster's edges.
struct TSquareCellGrid {
    int Width = 0;
    int Height = 0;
    TRasterGeoreference Georeference;
};
TSquareCellGrid SquareCellGrid(const TRasterGeoreference& georeference, int width, int height, const std::string& name);

// Band `band` of `source` warped onto square cells as it is read (GDAL's warped VRT, Float32, no-data
// cells NaN); nothing of grid size is allocated until rows are read. `georeference` describes `source`
// (north up), which must outlive this. Throws THostError naming `name` when GDAL cannot set up the warp.
class TSquareCellWarp {
public:
    TSquareCellWarp(GDALDataset* source, int band, const TRasterGeoreference& georeference, const std::string& name);
    ~TSquareCellWarp();
    TSquareCellWarp(const TSquareCellWarp&) = delete;
    TSquareCellWarp& operator=(const TSquareCellWarp&) = delete;

    GDALRasterBand* Band() const;
    // Warps the whole raster into `cells` (Width x Height floats, row-major, no-data cells NaN) in one
    // operation on every core: several times faster than reading Band() row by row.
    void WarpInto(float* cells, TLoadProgress& progress) const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The warped grid: linear units (metres in the local projection), its WKT.
    const TRasterGeoreference& Georeference() const { return FGeoreference; }

private:
    std::string FName;
    GDALDataset* FSelected = nullptr;  // the chosen band of the source, a virtual dataset
    GDALDataset* FWarped = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TRasterGeoreference FGeoreference;
};
