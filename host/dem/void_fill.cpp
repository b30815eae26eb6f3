#include "host/dem/void_fill.h"

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <limits>
#include <string>
#include <vector>

#include "host/kit/host_error.h"

namespace {

// Passes of GDAL's 3 x 3 smoothing over the filled cells only: without them a large void shows the
// streaks of the four search directions.
constexpr int SmoothingPasses = 4;

// Cells searched from a void cell in the first pass (GDAL's own default); later passes search four
// times as far. GDAL searches every direction of a void cell up to the search distance, and as far as
// that where a direction holds no valid cell (towards the grid's edge, say): a short search first keeps
// the cost to the voids' own size, and the longer ones reach the rest from the cells filled before.
constexpr double FirstSearchDistance = 100;

// Grids with a longer side than this search only LargeGridSearchDistance cells; what is left comes from
// a grid CoarseFactor times coarser, filled the same way, so that a void of millions of cells costs
// about as much as its area.
constexpr int LargeGridSide = 1024;
constexpr double LargeGridSearchDistance = 16;
constexpr int CoarseFactor = 8;

int64_t CountVoids(const float* cells, int64_t count)
{
    return std::count_if(cells, cells + count, [](float value) { return std::isnan(value); });
}

}  // namespace

namespace {

// Runs GDAL's filling over the grid with search distances from `first` (times 4 each pass) up to
// `last`, until no void is left or `last` has been searched. Throws THostError when GDAL fails.
void FillWithGdal(float* cells, int width, int depth, double first, double last, const std::string& name)
{
    const int64_t count = int64_t(width) * depth;
    // Our grid, seen by GDAL as a band of a dataset in memory: filled where it lies.
    GDALAllRegister();
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDataset* dataset = memory->Create("", width, depth, 0, GDT_Float32, nullptr);
    if (dataset == nullptr)
        throw THostError(name + ": cannot set up the no-data filling (" + CPLGetLastErrorMsg() + ")");
    char pointer[64] = {};  // CPLPrintPointer writes no terminating NUL
    CPLPrintPointer(pointer, cells, sizeof pointer - 1);
    char** bandOptions = CSLSetNameValue(nullptr, "DATAPOINTER", pointer);
    const CPLErr added = dataset->AddBand(GDT_Float32, bandOptions);
    CSLDestroy(bandOptions);
    if (added != CE_None) {
        GDALClose(dataset);
        throw THostError(name + ": cannot set up the no-data filling (" + CPLGetLastErrorMsg() + ")");
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    band->SetNoDataValue(std::numeric_limits<double>::quiet_NaN());

    char** fillOptions = CSLSetNameValue(nullptr, "TEMP_FILE_DRIVER", "MEM");  // no temporary files
    CPLErr filled = CE_None;
    std::string reason;
    for (double distance = first;; distance = std::min(last, distance * 4)) {
        CPLErrorReset();
        filled = GDALFillNodata(GDALRasterBand::ToHandle(band), nullptr, distance, 0, SmoothingPasses, fillOptions,
                                nullptr, nullptr);
        reason = CPLGetLastErrorMsg();
        band->FlushCache();  // everything written is in our grid before it is counted
        if (filled != CE_None || distance >= last || CountVoids(cells, count) == 0) break;
    }
    CSLDestroy(fillOptions);
    GDALClose(dataset);
    if (filled != CE_None)
        throw THostError(name + ": the no-data filling failed (" + (reason.empty() ? "no reason given" : reason) + ")");
}

// Fills the voids that a short search left in a large grid from a grid CoarseFactor times coarser
// (the mean of the valid cells of each block, its own voids filled the same way), bilinear between
// its cell centres.
void FillFromCoarser(float* cells, int width, int depth, const std::string& name);

void Fill(float* cells, int width, int depth, const std::string& name)
{
    const double longest = std::max(width, depth);
    if (longest <= LargeGridSide) {
        FillWithGdal(cells, width, depth, FirstSearchDistance, longest, name);
        return;
    }
    FillWithGdal(cells, width, depth, LargeGridSearchDistance, LargeGridSearchDistance, name);
    if (CountVoids(cells, int64_t(width) * depth) > 0) FillFromCoarser(cells, width, depth, name);
}

void FillFromCoarser(float* cells, int width, int depth, const std::string& name)
{
    const int coarseWidth = (width + CoarseFactor - 1) / CoarseFactor;
    const int coarseDepth = (depth + CoarseFactor - 1) / CoarseFactor;
    std::vector<float> coarse(size_t(coarseWidth) * coarseDepth);
    std::vector<double> sums(coarseWidth);
    std::vector<int> counts(coarseWidth);
    for (int coarseRow = 0; coarseRow < coarseDepth; ++coarseRow) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int row = coarseRow * CoarseFactor; row < std::min(depth, (coarseRow + 1) * CoarseFactor); ++row) {
            const float* line = cells + size_t(row) * width;
            for (int column = 0; column < width; ++column)
                if (!std::isnan(line[column])) {
                    sums[column / CoarseFactor] += line[column];
                    ++counts[column / CoarseFactor];
                }
        }
        for (int k = 0; k < coarseWidth; ++k)
            coarse[size_t(coarseRow) * coarseWidth + k] =
                counts[k] > 0 ? float(sums[k] / counts[k]) : std::numeric_limits<float>::quiet_NaN();
    }
    Fill(coarse.data(), coarseWidth, coarseDepth, name);

    auto at = [&](int column, int row) {
        column = std::clamp(column, 0, coarseWidth - 1);
        row = std::clamp(row, 0, coarseDepth - 1);
        return double(coarse[size_t(row) * coarseWidth + column]);
    };
    for (int row = 0; row < depth; ++row) {
        float* line = cells + size_t(row) * width;
        const double v = (row + 0.5) / CoarseFactor - 0.5;
        const int top = int(std::floor(v));
        const double fv = v - top;
        for (int column = 0; column < width; ++column) {
            if (!std::isnan(line[column])) continue;
            const double u = (column + 0.5) / CoarseFactor - 0.5;
            const int left = int(std::floor(u));
            const double fu = u - left;
            const double upper = at(left, top) * (1 - fu) + at(left + 1, top) * fu;
            const double lower = at(left, top + 1) * (1 - fu) + at(left + 1, top + 1) * fu;
            line[column] = float(upper * (1 - fv) + lower * fv);
        }
    }
}

}  // namespace

int64_t FillVoids(float* cells, int width, int depth, const std::string& name)
{
    const int64_t count = int64_t(width) * depth;
    const int64_t before = CountVoids(cells, count);
    if (before == 0) return 0;
    Fill(cells, width, depth, name);
    return before - CountVoids(cells, count);
}

int64_t FloorEdgeVoids(float* cells, int width, int depth, float floor)
{
    // A scanline flood from every void cell on the edge: each run of void cells in a row is floored
    // at once, and the rows above and below it (one cell wider on both sides, for corners) are
    // searched for runs to go on with. The stack holds runs to start from, not cells.
    struct TSeed {
        int Column, Row;
    };
    std::vector<TSeed> seeds;
    auto isVoid = [&](int column, int row) { return std::isnan(cells[size_t(row) * width + column]); };
    for (int column = 0; column < width; ++column) {
        seeds.push_back({column, 0});
        seeds.push_back({column, depth - 1});
    }
    for (int row = 1; row + 1 < depth; ++row) {
        seeds.push_back({0, row});
        seeds.push_back({width - 1, row});
    }
    int64_t floored = 0;
    while (!seeds.empty()) {
        const TSeed seed = seeds.back();
        seeds.pop_back();
        if (!isVoid(seed.Column, seed.Row)) continue;
        float* line = cells + size_t(seed.Row) * width;
        int left = seed.Column, right = seed.Column;
        while (left > 0 && std::isnan(line[left - 1])) --left;
        while (right + 1 < width && std::isnan(line[right + 1])) ++right;
        std::fill(line + left, line + right + 1, floor);
        floored += right - left + 1;
        for (const int row : {seed.Row - 1, seed.Row + 1}) {
            if (row < 0 || row >= depth) continue;
            // One seed for each run of void cells touching [left - 1, right + 1] in that row.
            for (int column = std::max(0, left - 1); column <= std::min(width - 1, right + 1); ++column)
                if (isVoid(column, row) && (column == std::max(0, left - 1) || !isVoid(column - 1, row)))
                    seeds.push_back({column, row});
        }
    }
    return floored;
}
