/*
 * Turns rows in place, decides whether a raster is small enough to average, and serves rows from
 * memory. The base LevelFor knows no smaller level, so it offers the source itself or nothing.
 */
#include "host/dem/raster_source.h"

#include <algorithm>

void TurnRows(float* cells, int width, int rows, TOrientation orientation)
{
    const size_t w = size_t(width);
    // The two indices meet in the middle: of 5 rows, 0 and 4 then 1 and 3 swap, and row 2 stays.
    if (orientation.FlipRows)
        for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(cells + top * w, cells + (top + 1) * w, cells + bottom * w);
    if (orientation.FlipColumns)
        for (int row = 0; row < rows; ++row) std::reverse(cells + row * w, cells + (row + 1) * w);
}

bool FewEnoughToAverage(int64_t width, int64_t height)
{
    // The 64-bit parameters keep the product of two int sizes from overflowing.
    return width * height <= MaxAveragedCells && width <= MaxAveragedWidth;
}

TRasterSource* TRasterSource::LevelFor(int servedWidth, int servedHeight)
{
    const bool whole = servedWidth == Width() && servedHeight == Height();
    return whole || FewEnoughToAverage(Width(), Height()) ? this : nullptr;
}

TMemoryRasterSource::TMemoryRasterSource(std::string name, int width, int height, std::vector<float> cells,
                                         TRasterGeoreference georeference)
    : FName(std::move(name)), FWidth(width), FHeight(height), FCells(std::move(cells)), FGeoreference(georeference)
{}

void TMemoryRasterSource::ReadRows(int first, int count, float* cells)
{
    // The caller keeps first + count within FHeight; size_t widens the offset before it is
    // multiplied.
    const auto begin = FCells.begin() + size_t(first) * FWidth;
    std::copy(begin, begin + size_t(count) * FWidth, cells);
}
