// A single-band raster read row by row from top to bottom, whatever file or memory it comes from.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class OGRSpatialReference;
class TLoadProgress;

// Where the raster lies: an affine transform from (column, row) to map coordinates, as GDAL's
// geotransform (x = T0 + column*T1 + row*T2, y = T3 + column*T4 + row*T5, at cell corners), and the unit
// of those coordinates.
struct TRasterGeoreference {
    enum class TUnits { None, Linear, Geographic };
    TUnits Units = TUnits::None;  // None: no transform at all, one cell is taken as one metre
    std::array<double, 6> Transform{0, 1, 0, 0, 0, 1};
    double MetresPerUnit = 1;         // Linear: metres per map unit
    double RadiansPerUnit = 0;        // Geographic: radians per angle unit
    double SemiMajorAxis = 0;         // Geographic: ellipsoid, metres
    double InverseFlattening = 0;     // Geographic: 0 for a sphere
    std::string SpatialReferenceWkt;  // the coordinate system of Transform as WKT; empty when none
};

// Fills the units of `georeference` from a spatial reference: geographic (with its ellipsoid) or
// linear (with its metres per unit).
void SetUnitsFromSrs(TRasterGeoreference& georeference, const OGRSpatialReference& srs);

// True when the transform rotates or shears the raster: its rows do not run east-west.
bool IsRotated(const TRasterGeoreference& georeference);

// How a raster's rows and columns must be turned to serve it north up and west left.
struct TOrientation {
    bool FlipRows = false;     // row 0 of the file is its south edge (a positive row step)
    bool FlipColumns = false;  // column 0 of the file is its east edge (a negative column step)
};

// The orientation of a width x height raster, and its transform rewritten for the turned cells (a
// positive column step and a negative row step, from the north-west corner). Rotated and
// ungeoreferenced rasters are left as they are.
TOrientation NorthUp(TRasterGeoreference& georeference, int width, int height);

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
