// Writes the fractal relief of fractal_terrain.h as a Float32 GeoTIFF of SIDE x SIDE cells over its
// 20 km square (metres, the top-left corner at 0, 20000), for runs of `terrain-host play` over it.
//
// Usage: fractal_raster SIDE FILE
#include <cstdio>
#include <cstdlib>
#include <gdal.h>
#include <vector>

#include "fractal_terrain.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fractal_raster SIDE FILE\n");
        return 2;
    }
    const int side = std::atoi(argv[1]);
    if (side < 3 || side > FractalTerrain::FinestSide || ((side - 1) & (side - 2)) != 0) {
        std::fprintf(stderr, "fractal_raster: SIDE must be 2^k + 1, at most %d\n", FractalTerrain::FinestSide);
        return 2;
    }
    std::vector<float> heights = FractalTerrain::Heights(side);
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    char compress[] = "COMPRESS=NONE";
    char* options[] = {compress, nullptr};
    GDALDatasetH dataset = GDALCreate(driver, argv[2], side, side, 1, GDT_Float32, options);
    if (dataset == nullptr) {
        std::fprintf(stderr, "fractal_raster: cannot write %s\n", argv[2]);
        return 1;
    }
    const double cell = FractalTerrain::Extent / side;
    double transform[6] = {0, cell, 0, FractalTerrain::Extent, 0, -cell};
    GDALSetGeoTransform(dataset, transform);
    const CPLErr written = GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, side, side, heights.data(), side,
                                        side, GDT_Float32, 0, 0);
    GDALClose(dataset);
    if (written != CE_None) {
        std::fprintf(stderr, "fractal_raster: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
