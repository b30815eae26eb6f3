#include "host/dem/bilinear_warp.h"

#include <algorithm>
#include <cmath>
#include <gdal_alg.h>
#include <gdal_priv.h>

#include "util/row_sharing.h"

namespace {

// Texels between the exact points of the grid, each way: the projection strays far less than a
// texel over them.
constexpr int GridStep = 16;

// The source pixel position of each grid point of the target, exact; false when a point fails.
struct TGrid {
    int Columns = 0, Rows = 0;
    std::vector<double> X, Y;
    bool Valid = true;
};

TGrid ProjectGrid(void* transformer, int width, int height)
{
    TGrid grid;
    grid.Columns = width / GridStep + 2;
    grid.Rows = height / GridStep + 2;
    const size_t points = size_t(grid.Columns) * size_t(grid.Rows);
    grid.X.resize(points);
    grid.Y.resize(points);
    std::vector<double> z(points, 0);
    std::vector<int> success(points, 0);
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column) {
            const size_t at = size_t(row) * size_t(grid.Columns) + size_t(column);
            grid.X[at] = std::min(column * GridStep, width);
            grid.Y[at] = std::min(row * GridStep, height);
        }
    GDALGenImgProjTransform(transformer, TRUE, int(points), grid.X.data(), grid.Y.data(), z.data(), success.data());
    grid.Valid = std::all_of(success.begin(), success.end(), [](int ok) { return ok != 0; });
    return grid;
}

}  // namespace

bool WarpBilinear(GDALDataset& source, const std::vector<int>& bands, const std::optional<std::vector<double>>& noData,
                  const std::string& sourceWkt, GDALDataset& target, const std::string& targetWkt,
                  std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha)
{
    const int width = target.GetRasterXSize(), height = target.GetRasterYSize();
    const int sourceWidth = source.GetRasterXSize(), sourceHeight = source.GetRasterYSize();
    const int bandCount = int(bands.size());
    void* transformer =
        GDALCreateGenImgProjTransformer(&source, sourceWkt.c_str(), &target, targetWkt.c_str(), FALSE, 0, 1);
    if (transformer == nullptr) return false;
    const TGrid grid = ProjectGrid(transformer, width, height);
    GDALDestroyGenImgProjTransformer(transformer);
    if (!grid.Valid) return false;

    std::vector<uint8_t> pixels(size_t(sourceWidth) * size_t(sourceHeight) * size_t(bandCount));
    std::vector<int> bandMap(bands);
    if (source.RasterIO(GF_Read, 0, 0, sourceWidth, sourceHeight, pixels.data(), sourceWidth, sourceHeight, GDT_Byte,
                        bandCount, bandMap.data(), bandCount, GSpacing(sourceWidth) * bandCount, 1, nullptr) != CE_None)
        return false;
    // Byte no-data values that a byte can hold; one that it cannot matches no pixel.
    std::vector<int> missing;
    if (noData)
        for (const double value : *noData)
            missing.push_back(value >= 0 && value <= 255 && value == std::floor(value) ? int(value) : -1);
    const auto valid = [&](const uint8_t* pixel) {
        if (missing.empty()) return true;
        for (int band = 0; band < bandCount; ++band)
            if (pixel[band] != missing[size_t(band)]) return true;
        return false;
    };

    ShareRows(height, 8, ThreadsForCells(int64_t(width) * height), [&](int firstRow, int endRow) {
        for (int row = firstRow; row < endRow; ++row) {
            const int cellRow = std::min(row / GridStep, grid.Rows - 2);
            for (int column = 0; column < width; ++column) {
                const int cellColumn = std::min(column / GridStep, grid.Columns - 2);
                const size_t at = size_t(cellRow) * size_t(grid.Columns) + size_t(cellColumn);
                const size_t below = at + size_t(grid.Columns);
                // The grid's last column and row sit at the target's edge, not a whole step on.
                const double x0 = cellColumn * GridStep, x1 = std::min((cellColumn + 1) * GridStep, width);
                const double y0 = cellRow * GridStep, y1 = std::min((cellRow + 1) * GridStep, height);
                const double u = x1 > x0 ? (column + 0.5 - x0) / (x1 - x0) : 0;
                const double v = y1 > y0 ? (row + 0.5 - y0) / (y1 - y0) : 0;
                const double sourceX = (1 - v) * ((1 - u) * grid.X[at] + u * grid.X[at + 1]) +
                                       v * ((1 - u) * grid.X[below] + u * grid.X[below + 1]);
                const double sourceY = (1 - v) * ((1 - u) * grid.Y[at] + u * grid.Y[at + 1]) +
                                       v * ((1 - u) * grid.Y[below] + u * grid.Y[below + 1]);
                if (!(sourceX >= 0 && sourceY >= 0 && sourceX < sourceWidth && sourceY < sourceHeight)) continue;
                const double x = sourceX - 0.5, y = sourceY - 0.5;
                const int left = int(std::floor(x)), top = int(std::floor(y));
                const double fx = x - left, fy = y - top;
                double sum[3] = {0, 0, 0}, weights = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    const int py = top + dy;
                    const double wy = dy == 1 ? fy : 1 - fy;
                    if (py < 0 || py >= sourceHeight || wy <= 0) continue;
                    for (int dx = 0; dx < 2; ++dx) {
                        const int px = left + dx;
                        const double weight = (dx == 1 ? fx : 1 - fx) * wy;
                        if (px < 0 || px >= sourceWidth || weight <= 0) continue;
                        const uint8_t* pixel =
                            pixels.data() + (size_t(py) * size_t(sourceWidth) + size_t(px)) * size_t(bandCount);
                        if (!valid(pixel)) continue;
                        for (int band = 0; band < bandCount; ++band) sum[band] += weight * pixel[band];
                        weights += weight;
                    }
                }
                if (weights < 1e-5) continue;
                const size_t texel = size_t(row) * size_t(width) + size_t(column);
                for (int band = 0; band < bandCount; ++band)
                    rgb[3 * texel + size_t(band)] = uint8_t(std::clamp(sum[band] / weights + 0.5, 0.0, 255.0));
                alpha[texel] = 255;
            }
        }
    });
    return true;
}
