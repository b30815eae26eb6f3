#include "host/dem/bilinear_warp.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <memory>
#include <system_error>

#include "host/dem/raster_warp.h"
#include "render/drape_texture.h"
#include "util/row_sharing.h"
#include "util/worker_pool.h"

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

// The texels of the target from the source's pixels, row by row.
struct TWarpRows {
    const TGrid& Grid;
    const uint8_t* Pixels;
    int SourceWidth, SourceHeight, Width, Height;
    int Missing[3];  // each band's no-data value, -1 for none a byte holds
    uint8_t* Rgb;

    // Rows [firstRow, endRow) for a source of `Bands` bands, with no-data values or without.
    template <int Bands, bool WithMissing> void Warp(int firstRow, int endRow) const
    {
        const std::vector<double>& gridX = Grid.X;
        const std::vector<double>& gridY = Grid.Y;
        for (int row = firstRow; row < endRow; ++row) {
            const int cellRow = std::min(row / GridStep, Grid.Rows - 2);
            // The grid's last column and row sit at the target's edge, not a whole step on.
            const double y0 = cellRow * GridStep, y1 = std::min((cellRow + 1) * GridStep, Height);
            const double v = y1 > y0 ? (row + 0.5 - y0) / (y1 - y0) : 0;
            for (int column = 0; column < Width; ++column) {
                const int cellColumn = std::min(column / GridStep, Grid.Columns - 2);
                const size_t at = size_t(cellRow) * size_t(Grid.Columns) + size_t(cellColumn);
                const size_t below = at + size_t(Grid.Columns);
                const double x0 = cellColumn * GridStep, x1 = std::min((cellColumn + 1) * GridStep, Width);
                // A whole step is a power of two: its reciprocal multiplies to the same bits as it divides.
                const double u = x1 - x0 == GridStep ? (column + 0.5 - x0) * (1.0 / GridStep)
                                 : x1 > x0           ? (column + 0.5 - x0) / (x1 - x0)
                                                     : 0;
                const double sourceX = (1 - v) * ((1 - u) * gridX[at] + u * gridX[at + 1]) +
                                       v * ((1 - u) * gridX[below] + u * gridX[below + 1]);
                const double sourceY = (1 - v) * ((1 - u) * gridY[at] + u * gridY[at + 1]) +
                                       v * ((1 - u) * gridY[below] + u * gridY[below + 1]);
                if (!(sourceX >= 0 && sourceY >= 0 && sourceX < SourceWidth && sourceY < SourceHeight)) continue;
                const double x = sourceX - 0.5, y = sourceY - 0.5;
                const int left = int(std::floor(x)), top = int(std::floor(y));
                const double fx = x - left, fy = y - top;
                double sum[Bands] = {}, weights = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    const int py = top + dy;
                    const double wy = dy == 1 ? fy : 1 - fy;
                    if (py < 0 || py >= SourceHeight || wy <= 0) continue;
                    for (int dx = 0; dx < 2; ++dx) {
                        const int px = left + dx;
                        const double weight = (dx == 1 ? fx : 1 - fx) * wy;
                        if (px < 0 || px >= SourceWidth || weight <= 0) continue;
                        const uint8_t* pixel = Pixels + (size_t(py) * size_t(SourceWidth) + size_t(px)) * Bands;
                        if (WithMissing && !Valid<Bands>(pixel)) continue;
                        for (int band = 0; band < Bands; ++band) sum[band] += weight * pixel[band];
                        weights += weight;
                    }
                }
                if (weights < 1e-5) continue;
                uint8_t* colour = Rgb + 3 * (size_t(row) * size_t(Width) + size_t(column));
                for (int band = 0; band < Bands; ++band)
                    colour[band] = uint8_t(std::clamp(sum[band] / weights + 0.5, 0.0, 255.0));
                if (Bands == 1) colour[1] = colour[2] = colour[0];
                TDrapeTexture::MarkCovered(colour);
            }
        }
    }

    // A pixel is left out where every band holds its no-data value.
    template <int Bands> bool Valid(const uint8_t* pixel) const
    {
        for (int band = 0; band < Bands; ++band)
            if (pixel[band] != Missing[band]) return true;
        return false;
    }
};

// The source's bands read whole into memory, pixel-interleaved, in bands of rows: on threads of
// their own with the source opened again for each, and by the caller where that could not be.
class TSourcePixels {
public:
    TSourcePixels(int width, int height, int bandCount)
        : FWidth(width), FHeight(height), FBandCount(bandCount),
          FBlock(std::make_unique_for_overwrite<uint8_t[]>(size_t(width) * size_t(height) * size_t(bandCount))),
          FParts(size_t(std::clamp(std::min(height / RowsPerPart, int(GrantedThreads())), 1, MostParts)))
    {}
    const uint8_t* Data() const { return FBlock.get(); }

    // Reads every part it can, each on a thread of its own from the source opened again: threads
    // outside the pool, which the light's maps may be holding at the time.
    void ReadAlongside(const std::function<GDALDataset*()>& openAgain, const std::vector<int>& bands)
    {
        std::vector<std::future<void>> readers;
        for (size_t part = 0; part < FParts.size(); ++part) {
            try {
                readers.push_back(std::async(std::launch::async, [&, part] { ReadAgain(openAgain, bands, part); }));
            } catch (const std::system_error&) {
                break;  // the caller reads the rest
            }
        }
        for (std::future<void>& reader : readers) reader.get();
    }

    // Reads the parts that were not read on other threads; false when one fails (GDAL's last error
    // says why).
    bool ReadTheRest(GDALDataset& source, const std::vector<int>& bands)
    {
        for (size_t part = 0; part < FParts.size(); ++part)
            if (!FParts[part].Read && !ReadPart(source, bands, int(part))) return false;
        return true;
    }

private:
    void ReadAgain(const std::function<GDALDataset*()>& openAgain, const std::vector<int>& bands, size_t part)
    {
        try {
            const TOwnedDataset dataset(openAgain());
            if (dataset == nullptr) return;
            const bool same = dataset->GetRasterXSize() == FWidth && dataset->GetRasterYSize() == FHeight;
            if (same) FParts[part].Read = ReadPart(*dataset, bands, int(part));
        } catch (...) {
            FParts[part].Read = false;  // read again by the caller, who reports what fails then
        }
    }

    // Fewer rows than this a part are read as fast on fewer threads.
    static constexpr int RowsPerPart = 64, MostParts = 8;
    struct TPart {
        bool Read = false;
    };

    bool ReadPart(GDALDataset& dataset, const std::vector<int>& bands, int part)
    {
        const int per = (FHeight + int(FParts.size()) - 1) / int(FParts.size());
        const int first = std::min(FHeight, part * per), rows = std::min(FHeight, first + per) - first;
        if (rows <= 0) return true;
        std::vector<int> bandMap(bands);
        uint8_t* start = FBlock.get() + size_t(first) * size_t(FWidth) * size_t(FBandCount);
        return dataset.RasterIO(GF_Read, 0, first, FWidth, rows, start, FWidth, rows, GDT_Byte, FBandCount,
                                bandMap.data(), FBandCount, GSpacing(FWidth) * FBandCount, 1, nullptr) == CE_None;
    }

    int FWidth, FHeight, FBandCount;
    // Left as the system hands it out: every byte is read into before it is used, each part's pages
    // first touched by the thread that reads it.
    std::unique_ptr<uint8_t[]> FBlock;
    std::vector<TPart> FParts;
};

}  // namespace

bool WarpBilinear(GDALDataset& source, const std::function<GDALDataset*()>& openAgain, const std::vector<int>& bands,
                  const std::optional<std::vector<double>>& noData, const std::string& sourceWkt, GDALDataset& target,
                  const std::string& targetWkt, std::vector<uint8_t>& rgb)
{
    const int width = target.GetRasterXSize(), height = target.GetRasterYSize();
    const int sourceWidth = source.GetRasterXSize(), sourceHeight = source.GetRasterYSize();
    const int bandCount = int(bands.size());
    // The source is read (on other threads where it can be) and the texture cleared while the
    // projection is made: clearing tens of megabytes takes as long.
    TSourcePixels pixels(sourceWidth, sourceHeight, bandCount);
    const auto clear = [&] { rgb.assign(size_t(width) * size_t(height) * 3, 0); };
    std::future<void> reading, clearing;
    try {
        // With a single thread granted (--threads 1), one after the other.
        if (GrantedThreads() > 1) {
            reading = std::async(std::launch::async, [&] { pixels.ReadAlongside(openAgain, bands); });
            clearing = std::async(std::launch::async, clear);
        }
    } catch (const std::system_error&) {}
    void* transformer =
        GDALCreateGenImgProjTransformer(&source, sourceWkt.c_str(), &target, targetWkt.c_str(), FALSE, 0, 1);
    if (transformer == nullptr) return false;
    const TGrid grid = ProjectGrid(transformer, width, height);
    GDALDestroyGenImgProjTransformer(transformer);
    if (!grid.Valid) return false;
    if (reading.valid()) reading.get();
    clearing.valid() ? clearing.get() : clear();
    if (!pixels.ReadTheRest(source, bands)) return false;
    // Byte no-data values that a byte can hold; one that it cannot matches no pixel.
    TWarpRows rows{grid, pixels.Data(), sourceWidth, sourceHeight, width, height, {-1, -1, -1}, rgb.data()};
    if (noData)
        for (size_t band = 0; band < noData->size() && band < 3; ++band) {
            const double value = (*noData)[band];
            rows.Missing[band] = value >= 0 && value <= 255 && value == std::floor(value) ? int(value) : -1;
        }
    const bool anyMissing = noData.has_value();
    ShareRows(height, 8, ThreadsForCells(int64_t(width) * height), [&](int firstRow, int endRow) {
        if (bandCount == 3)
            anyMissing ? rows.Warp<3, true>(firstRow, endRow) : rows.Warp<3, false>(firstRow, endRow);
        else
            anyMissing ? rows.Warp<1, true>(firstRow, endRow) : rows.Warp<1, false>(firstRow, endRow);
    });
    return true;
}
