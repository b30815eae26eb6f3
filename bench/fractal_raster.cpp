// Writes the fractal relief of fractal_terrain.h as a Float32 GeoTIFF of SIDE x SIDE cells whose centres
// span its 20 km square (metres, the top-left post at 0, 20000), for runs of `terrain-host play` over it.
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
    // The lattice's posts are the cells' centres, its corner posts on the square's corners: post k
    // of every grid then stands at k * cell, where the finer grids have the same post.
    const double cell = FractalTerrain::Extent / (side - 1);
    double transform[6] = {-0.5 * cell, cell, 0, FractalTerrain::Extent + 0.5 * cell, 0, -cell};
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
