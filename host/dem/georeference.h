// Where a raster lies, and how that becomes the world X and Z, in metres, of the terrain served: the
// units of its spatial reference, the turn to north up, the scale of its cells on the ground, the
// world extents and the local origin, all here.
//
// X runs east along the columns: WorldMinX is the left (west) edge, WorldMaxX the right edge.
// Z runs south down the rows: WorldMinZ is the top (north) row's edge, WorldMaxZ the bottom row's,
// and Z is the negated northing, so that X east, Y up and Z south form a right-handed frame and a
// north-up raster has WorldMinZ < WorldMaxZ. Rasters reach here north up (see NorthUp).
//   projected rasters (and those warped onto square cells): the transform's coordinates in metres
//     (X = easting, Z = -northing);
//   geographic rasters served with their own cells: metres east (X) and south (Z) of the raster's
//     centre, from the ellipsoid's radii of curvature at the centre's latitude;
//   rasters without georeferencing: one metre per cell, X = column and Z = row from the top-left corner.
// Large coordinates are then moved to a local origin (PlaceOrigin).
#pragma once

#include <array>
#include <string>

#include "host/dem/host_terrain.h"

class OGRSpatialReference;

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

// Metres on the ground per map unit along a row (X) and along a column (Y) at the centre of a raster
// `height` rows tall:
// for a geographic raster from the ellipsoid at the centre's latitude, otherwise MetresPerUnit (1 for
// rasters without georeferencing).
struct TGroundScale {
    double X;
    double Y;
};
TGroundScale GroundScaleAtCentre(const TRasterGeoreference& georeference, int height);

// The sides of one cell on the ground, in metres, at the centre of a raster `height` rows tall: along
// a row (X) and along a column (Y).
struct TGroundCellSize {
    double X;
    double Y;
};
TGroundCellSize GroundCellSize(const TRasterGeoreference& georeference, int height);

// Cell sizes that differ by more than this fraction (of the smaller) are warped.
constexpr double UnequalCellTolerance = 0.01;

// True when the cells of `georeference` (a north-up, unrotated raster of `height` rows) are not
// square on the ground: a geographic raster, or cell sizes that differ by more than 1 %.
bool CellsNeedSquaring(const TRasterGeoreference& georeference, int height);

// The sides of a cell on the ground, in metres: smaller ones cannot be told apart in the singles of
// a script's frames, larger ones are no terrain of this planet.
constexpr double MinGroundCellSize = 1e-3;
constexpr double MaxGroundCellSize = 1e7;

// Throws THostError, naming `name`, when the georeference of a width x height raster cannot place a
// terrain: a geotransform that is not finite, cells on the ground of zero size or outside
// MinGroundCellSize to MaxGroundCellSize metres, or latitudes beyond the poles. Rotated rasters are
// refused by SetWorldExtents.
void CheckGeoreference(const TRasterGeoreference& georeference, int width, int height, const std::string& name);

// Sets the world extents and cell sizes of `terrain` (already Width x Depth at the served size) for a
// source raster of sourceWidth x sourceHeight cells. Throws THostError, naming `name`, for a rotated
// or sheared geotransform, or world bounds that are not finite numbers within a single's range (the
// frames of a script hold them as singles).
void SetWorldExtents(THostTerrain& terrain, const TRasterGeoreference& georeference, int sourceWidth, int sourceHeight,
                     const std::string& name);

// A point of a terrain's map: easting and northing in its map unit, in its SpatialReferenceWkt.
struct TMapPoint {
    double Easting = 0;
    double Northing = 0;
};

// A point of the world a terrain is served in: X east and Z south, in metres.
struct TWorldPoint {
    double X = 0;
    double Z = 0;
};

// The one mapping between a terrain's world and its map, both ways. The file's own coordinates in
// metres are (X + OriginX, Z + OriginZ); easting = (X + OriginX) / MetresPerMapUnit and northing =
// -(Z + OriginZ) / MetresPerMapUnit.
TMapPoint WorldToMap(const THostTerrain& terrain, TWorldPoint point);
TWorldPoint MapToWorld(const THostTerrain& terrain, TMapPoint point);
// The file's own coordinates in metres (X east, Z south) on the map: world coordinates with the
// origin added.
TMapPoint MetresToMap(const THostTerrain& terrain, TWorldPoint metres);

// Where the world coordinates start.
enum class TOriginRule {
    Local,   // relative to the north-west corner rounded to a whole kilometre when a bound exceeds 100 km
    Native,  // the file's own coordinates
};

// A bound beyond this (in metres) moves the world coordinates to a local origin.
constexpr double LocalOriginThreshold = 100000.0;

// The local origin of a terrain whose file coordinates (metres) span minX..maxX and minZ..maxZ: the
// north-west corner (minX, minZ) rounded to the nearest whole kilometre when a bound exceeds
// LocalOriginThreshold in magnitude, else (0, 0).
struct TLocalOrigin {
    double X = 0;
    double Z = 0;
};
TLocalOrigin LocalOriginOf(double minX, double maxX, double minZ, double maxZ);

// With TOriginRule::Local and a world bound beyond LocalOriginThreshold in magnitude, moves the world
// coordinates to the origin at the north-west corner (WorldMinX, WorldMinZ) rounded to the nearest
// whole kilometre and records it in OriginX and OriginZ; otherwise leaves the terrain as it is.
void PlaceOrigin(THostTerrain& terrain, TOriginRule rule);
