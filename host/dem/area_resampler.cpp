#include "host/dem/area_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/dem/float_scan.h"
#include "host/dem/load_progress.h"

namespace {

// Floats read from the source per strip (1 MB): small enough to stay in the cache for the statistics.
constexpr int64_t StripCells = 256 * 1024;

int StripRows(int width, int height)
{
    return int(std::clamp<int64_t>(StripCells / width, 1, height));
}

// How one source cell (along one axis) splits over the served cells: all of it in First, or
// FirstWeight in First and the rest in First + 1. Weights are in source cells.
struct TSplit {
    int First;
    double FirstWeight;
    double SecondWeight;
};

// Source index s spans [s, s+1); served index k spans [k*n/m, (k+1)*n/m) in source units, m <= n.
TSplit SplitOf(int64_t s, int64_t n, int64_t m)
{
    const int64_t first = s * m / n;
    const int64_t last = ((s + 1) * m - 1) / n;  // the served cell holding the end of the source cell
    if (last == first) return {int(first), 1.0, 0.0};
    const double boundary = double((first + 1) * n) / double(m);
    return {int(first), boundary - double(s), double(s + 1) - boundary};
}

// Spreads one source row over the served columns: each served column's weighted sum and weight, the
// missing (NaN) cells left out.
void SpreadRow(const float* sourceRow, const std::vector<TSplit>& columnSplits, std::vector<double>& rowSum,
               std::vector<double>& rowWeight)
{
    std::fill(rowSum.begin(), rowSum.end(), 0.0);
    std::fill(rowWeight.begin(), rowWeight.end(), 0.0);
    for (size_t column = 0; column < columnSplits.size(); ++column) {
        const float value = sourceRow[column];
        if (std::isnan(value)) continue;
        const TSplit& split = columnSplits[column];
        rowSum[split.First] += value * split.FirstWeight;
        rowWeight[split.First] += split.FirstWeight;
        if (split.SecondWeight > 0) {
            rowSum[split.First + 1] += value * split.SecondWeight;
            rowWeight[split.First + 1] += split.SecondWeight;
        }
    }
}

// Weighted sums for the served row being filled and the one after it: a source row touches at most
// these two, as a served row spans at least one source row.
class TServedRows {
public:
    explicit TServedRows(int servedWidth)
        : FSumNow(servedWidth), FWeightNow(servedWidth), FSumNext(servedWidth), FWeightNext(servedWidth)
    {}

    // Adds a spread source row, its part in the row being filled and the rest in the next.
    void Add(const std::vector<double>& rowSum, const std::vector<double>& rowWeight, const TSplit& rowSplit)
    {
        for (size_t k = 0; k < FSumNow.size(); ++k) {
            FSumNow[k] += rowSum[k] * rowSplit.FirstWeight;
            FWeightNow[k] += rowWeight[k] * rowSplit.FirstWeight;
        }
        if (rowSplit.SecondWeight > 0) {
            for (size_t k = 0; k < FSumNow.size(); ++k) {
                FSumNext[k] += rowSum[k] * rowSplit.SecondWeight;
                FWeightNext[k] += rowWeight[k] * rowSplit.SecondWeight;
            }
        }
    }

    // Writes the row being filled as averages (NaN where no source cell had a value) and goes on to
    // the next.
    void Finish(float* out)
    {
        for (size_t k = 0; k < FSumNow.size(); ++k)
            out[k] = FWeightNow[k] > 0 ? float(FSumNow[k] / FWeightNow[k]) : std::numeric_limits<float>::quiet_NaN();
        FSumNow.swap(FSumNext);
        FWeightNow.swap(FWeightNext);
        std::fill(FSumNext.begin(), FSumNext.end(), 0.0);
        std::fill(FWeightNext.begin(), FWeightNext.end(), 0.0);
    }

private:
    std::vector<double> FSumNow, FWeightNow;
    std::vector<double> FSumNext, FWeightNext;
};

void ReadWhole(TRasterSource& source, float* cells, TGridStats& stats, TLoadProgress& progress)
{
    const int width = source.Width();
    const int height = source.Height();
    if (source.ReadAll(cells, progress)) {
        stats.Add(cells, size_t(width) * height);
        return;
    }
    const int strip = StripRows(width, height);
    for (int row = 0; row < height; row += strip) {
        const int count = std::min(strip, height - row);
        float* strip = cells + int64_t(row) * width;
        source.ReadRows(row, count, strip);
        stats.Add(strip, size_t(count) * width);
        progress.Report(double(row + count) / height);
    }
}

}  // namespace

void TGridStats::Add(const float* cells, size_t count)
{
    Missing += ScanBounds(cells, count, Lowest, Highest);
}

void ServedSize(int width, int height, int maxSize, int& servedWidth, int& servedHeight)
{
    servedWidth = width;
    servedHeight = height;
    const int longer = std::max(width, height);
    if (maxSize <= 0 || longer <= maxSize) return;
    const double scale = double(maxSize) / longer;
    servedWidth = width >= height ? maxSize : std::max(1, int(std::nearbyint(width * scale)));
    servedHeight = height > width ? maxSize : std::max(1, int(std::nearbyint(height * scale)));
}

void ReadAreaAverage(TRasterSource& source, int servedWidth, int servedHeight, float* cells, TGridStats& stats,
                     TLoadProgress& progress)
{
    const int width = source.Width();
    const int height = source.Height();
    if (servedWidth == width && servedHeight == height) {
        ReadWhole(source, cells, stats, progress);
        return;
    }

    std::vector<TSplit> columnSplits(width);
    for (int column = 0; column < width; ++column) columnSplits[column] = SplitOf(column, width, servedWidth);

    TServedRows served(servedWidth);
    std::vector<double> rowSum(servedWidth), rowWeight(servedWidth);
    int servedRow = 0;

    const int strip = StripRows(width, height);
    std::vector<float> stripCells(size_t(strip) * width);
    for (int first = 0; first < height; first += strip) {
        const int count = std::min(strip, height - first);
        source.ReadRows(first, count, stripCells.data());
        for (int offset = 0; offset < count; ++offset) {
            const int row = first + offset;
            SpreadRow(stripCells.data() + size_t(offset) * width, columnSplits, rowSum, rowWeight);
            served.Add(rowSum, rowWeight, SplitOf(row, height, servedHeight));
            // The served row is complete once the source has been read past its bottom edge.
            if (int64_t(row + 1) * servedHeight >= int64_t(servedRow + 1) * height) {
                float* out = cells + int64_t(servedRow) * servedWidth;
                served.Finish(out);
                stats.Add(out, size_t(servedWidth));
                ++servedRow;
            }
        }
        progress.Report(double(first + count) / height);
    }
}
