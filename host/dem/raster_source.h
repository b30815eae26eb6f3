// A single-band raster read row by row from top to bottom, whatever file or memory it comes from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/dem/georeference.h"

class TLoadProgress;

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
};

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
