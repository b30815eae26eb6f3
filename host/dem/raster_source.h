// A single-band raster read row by row from top to bottom, whatever file or memory it comes from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/dem/georeference.h"

class TLoadProgress;

// A raster served smaller is averaged from at most this many of its cells, in rows of at most
// MaxAveragedWidth (the resampler keeps a few numbers per column): a larger one is read through a
// smaller level of it, its overviews. Up to here a raster's own cells are averaged, as they always
// were; beyond, reading every cell would cost without bound.
inline constexpr int64_t MaxAveragedCells = int64_t{1} << 32;
inline constexpr int MaxAveragedWidth = 1 << 24;

// Turns `rows` rows of `width` cells in place: reverses the row order and/or each row.
void TurnRows(float* cells, int width, int rows, TOrientation orientation);

class TRasterSource {
public:
    virtual ~TRasterSource() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual const TRasterGeoreference& Georeference() const = 0;
    // Name for messages (the file name).
    virtual const std::string& Name() const = 0;
    // Reads rows first .. first+count-1 into `cells` (count x Width floats, row-major). Calls come in
    // order, each starting where the last ended. No-data cells come back as NaN.
    virtual void ReadRows(int first, int count, float* cells) = 0;
    // Reads every row into `cells` (Width x Height floats) in one go, as ReadRows would, when the
    // source has a faster way than row by row; false (nothing read) otherwise. `progress` gets the
    // fraction done.
    virtual bool ReadAll(float* cells, TLoadProgress& progress)
    {
        (void)cells;
        (void)progress;
        return false;
    }
    // What to read for a served grid of servedWidth x servedHeight cells: this source when it is
    // served at its own size or has few enough cells to average (see MaxAveragedCells), otherwise a
    // smaller level of the same raster at least as large as the served grid, covering the same ground
    // (which this source owns); nullptr when it has none.
    virtual TRasterSource* LevelFor(int servedWidth, int servedHeight);
};

// True when a width x height raster is few enough cells to be averaged into a smaller grid.
bool FewEnoughToAverage(int64_t width, int64_t height);

// A raster held in memory (the demo terrain before resampling, tests).
class TMemoryRasterSource : public TRasterSource {
public:
    TMemoryRasterSource(std::string name, int width, int height, std::vector<float> cells,
                        TRasterGeoreference georeference = {});
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    const TRasterGeoreference& Georeference() const override { return FGeoreference; }
    const std::string& Name() const override { return FName; }
    void ReadRows(int first, int count, float* cells) override;

private:
    std::string FName;
    int FWidth;
    int FHeight;
    std::vector<float> FCells;
    TRasterGeoreference FGeoreference;
};
