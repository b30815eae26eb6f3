/*
 * Turns a raster's geotransform and spatial reference into the metre-based world bounds, cell
 * sizes and origin of a terrain. The units read from the spatial reference decide the path through
 * nearly every step: none, linear or geographic. NorthUp has to come before the extents, which
 * count on a positive column step and a negative row step; PlaceOrigin comes after them, because
 * it shifts bounds that are still in the file's own metres. From then on the origin and map unit
 * stored in the terrain tie world points to map points in both directions.
 */
#include "host/dem/georeference.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cpl_conv.h>
#include <cstdio>
#include <ogr_spatialref.h>

#include "host/kit/host_error.h"

namespace {

struct TMetresPerUnit {
    double X;
    double Y;
};

// Metres per angle unit along a parallel (X) and a meridian (Y) at latitude `latitude` (radians).
TMetresPerUnit GeographicScale(const TRasterGeoreference& georeference, double latitude)
{
    const double a = georeference.SemiMajorAxis;
    const double f = georeference.InverseFlattening > 0 ? 1.0 / georeference.InverseFlattening : 0.0;
    // Squared eccentricity from the flattening: 1/298.257 gives about 0.00669. A sphere has f = 0,
    // so e2 is 0, w is 1 and both radii below equal the semi-major axis.
    const double e2 = f * (2.0 - f);
    const double s = std::sin(latitude);
    const double w = 1.0 - e2 * s * s;
    const double primeVertical = a / std::sqrt(w);
    const double meridian = a * (1.0 - e2) / (w * std::sqrt(w));
    // A parallel shrinks with the cosine of the latitude, so at 60 degrees a unit of longitude
    // covers about half the ground it does at the equator; a unit of latitude changes only
    // slightly.
    return {primeVertical * std::cos(latitude) * georeference.RadiansPerUnit, meridian * georeference.RadiansPerUnit};
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

constexpr double DegreesPerRadian = 57.29577951308232;

}  // namespace

void SetUnitsFromSrs(TRasterGeoreference& georeference, const OGRSpatialReference& srs)
{
    char* wkt = nullptr;
    if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) georeference.SpatialReferenceWkt = wkt;
    // The WKT string is allocated by GDAL and must be released with its own allocator, which
    // accepts null, so this also holds when the export failed.
    CPLFree(wkt);
    if (srs.IsGeographic()) {
        georeference.Units = TRasterGeoreference::TUnits::Geographic;
        georeference.RadiansPerUnit = srs.GetAngularUnits(nullptr);
        OGRErr error = OGRERR_NONE;
        georeference.SemiMajorAxis = srs.GetSemiMajor(&error);
        georeference.InverseFlattening = srs.GetInvFlattening(&error);
    } else {
        georeference.Units = TRasterGeoreference::TUnits::Linear;
        // A reference that is neither geographic nor projected has its units taken as metres.
        georeference.MetresPerUnit = srs.IsProjected() ? srs.GetLinearUnits(nullptr) : 1.0;
    }
}

bool IsRotated(const TRasterGeoreference& georeference)
{
    const auto& t = georeference.Transform;
    // Without units the transform means nothing, so such a raster never counts as rotated,
    // whatever t[2] and t[4] hold.
    return georeference.Units != TRasterGeoreference::TUnits::None && (t[2] != 0 || t[4] != 0);
}

TOrientation NorthUp(TRasterGeoreference& georeference, int width, int height)
{
    TOrientation orientation;
    if (georeference.Units == TRasterGeoreference::TUnits::None || IsRotated(georeference)) return orientation;
    auto& t = georeference.Transform;
    if (t[1] < 0) {
        orientation.FlipColumns = true;
        // The corner moves to the opposite edge while the step still has its old sign. With 100
        // columns, t[0] = 5000 and t[1] = -30, the west edge becomes 2000 and the step 30;
        // negating first would give 8000.
        t[0] += width * t[1];
        t[1] = -t[1];
    }
    if (t[5] > 0) {
        orientation.FlipRows = true;
        t[3] += height * t[5];
        t[5] = -t[5];
    }
    return orientation;
}

TGroundScale GroundScaleAtCentre(const TRasterGeoreference& georeference, int height)
{
    const auto& t = georeference.Transform;
    switch (georeference.Units) {
    case TRasterGeoreference::TUnits::None: return {1, 1};
    case TRasterGeoreference::TUnits::Linear: return {georeference.MetresPerUnit, georeference.MetresPerUnit};
    case TRasterGeoreference::TUnits::Geographic: {
        // The latitude halfway down the raster: a top of 50 degrees with 200 rows of -0.01 gives
        // 49. One scale taken there stands for the whole raster.
        const double centreLatitude = (t[3] + height * t[5] / 2) * georeference.RadiansPerUnit;
        const TMetresPerUnit scale = GeographicScale(georeference, centreLatitude);
        return {scale.X, scale.Y};
    }
    }
    return {1, 1};
}

TGroundCellSize GroundCellSize(const TRasterGeoreference& georeference, int height)
{
    const TGroundScale scale = GroundScaleAtCentre(georeference, height);
    return {std::abs(georeference.Transform[1]) * scale.X, std::abs(georeference.Transform[5]) * scale.Y};
}

bool CellsNeedSquaring(const TRasterGeoreference& georeference, int height)
{
    if (georeference.Units == TRasterGeoreference::TUnits::None || IsRotated(georeference)) return false;
    // Equal steps in degrees cover different widths at different latitudes, so geographic rasters
    // count as unequal without measuring a cell.
    if (georeference.Units == TRasterGeoreference::TUnits::Geographic) return true;
    const TGroundCellSize cell = GroundCellSize(georeference, height);
    // Measured against the smaller side: 10 x 10.05 m passes as square, 10 x 10.2 m does not.
    return std::max(cell.X, cell.Y) > std::min(cell.X, cell.Y) * (1 + UnequalCellTolerance);
}

void CheckGeoreference(const TRasterGeoreference& georeference, int width, int height, const std::string& name)
{
    if (georeference.Units == TRasterGeoreference::TUnits::None) return;
    const auto& t = georeference.Transform;
    if (!std::all_of(t.begin(), t.end(), [](double value) { return std::isfinite(value); }))
        throw THostError(name + ": its geotransform is not finite (" + Number(t[0]) + ", " + Number(t[1]) + ", " +
                         Number(t[2]) + ", " + Number(t[3]) + ", " + Number(t[4]) + ", " + Number(t[5]) + ")");
    if (IsRotated(georeference)) return;
    if (georeference.Units == TRasterGeoreference::TUnits::Geographic) {
        const double toDegrees = georeference.RadiansPerUnit * DegreesPerRadian;
        const double top = t[3] * toDegrees, bottom = (t[3] + height * t[5]) * toDegrees;
        const double furthest = std::abs(top) > std::abs(bottom) ? top : bottom;
        // The negated comparison refuses NaN as well, and the 1e-9 leaves room for rounding at
        // exactly 90 degrees. The sign of the furthest latitude is kept for the message.
        if (!(std::abs(furthest) <= 90 + 1e-9))
            throw THostError(name + ": its latitudes reach " + Number(furthest) + " degrees, beyond the poles");
        const double span = std::abs(width * t[1]) * toDegrees;
        if (!(span <= 360 + 1e-9))
            throw THostError(name + ": its longitudes span " + Number(span) +
                             " degrees, more than the 360 around "
                             "the globe");
    }
    const TGroundCellSize cell = GroundCellSize(georeference, height);
    const auto sensible = [](double side) { return side >= MinGroundCellSize && side <= MaxGroundCellSize; };
    if (!sensible(cell.X) || !sensible(cell.Y))
        throw THostError(name + ": its cells are " + Number(cell.X) + " x " + Number(cell.Y) +
                         " m on the ground; a cell must measure from " + Number(MinGroundCellSize) + " to " +
                         Number(MaxGroundCellSize) + " m");
    // Coordinates so large that a row or a column of cells spans no more than rounding of them (those
    // beyond a single's range SetWorldExtents refuses as such).
    const double largest = std::max(std::abs(t[0]), std::abs(t[3]));
    // Adding the extent to the corner and subtracting the corner again shows what rounding leaves
    // of it. At t[0] = 1e17 doubles lie 16 apart, so 10 columns of 1 unit come back as 16 instead
    // of 10, far beyond the one part in a million allowed.
    const double across = (t[0] + width * t[1]) - t[0], down = (t[3] + height * t[5]) - t[3];
    if (largest <= FLT_MAX && (!(std::abs(across - width * t[1]) <= 1e-6 * std::abs(width * t[1])) ||
                               !(std::abs(down - height * t[5]) <= 1e-6 * std::abs(height * t[5]))))
        throw THostError(name + ": its coordinates, up to " + Number(largest) + ", are too large for its cells of " +
                         Number(std::abs(t[1])) + " x " + Number(std::abs(t[5])) + " to be told apart");
}

void SetWorldExtents(THostTerrain& terrain, const TRasterGeoreference& georeference, int sourceWidth, int sourceHeight,
                     const std::string& name)
{
    const auto& t = georeference.Transform;
    if (IsRotated(georeference))
        throw THostError(name + ": the raster is rotated or sheared in its geotransform; "
                                "only north-up rasters can be mapped onto the plan view");

    // Map coordinates of the left, right, top and bottom edges, in metres, Y as northing.
    double left = 0, right = sourceWidth, top = 0, bottom = -double(sourceHeight);
    switch (georeference.Units) {
    case TRasterGeoreference::TUnits::None: break;
    case TRasterGeoreference::TUnits::Linear: {
        // The map unit has to be set before MapToWorld is called below, since that multiplies by
        // it.
        terrain.MetresPerMapUnit = georeference.MetresPerUnit;
        terrain.SpatialReferenceWkt = georeference.SpatialReferenceWkt;
        // The terrain has no origin yet: its world is the file's own metres until PlaceOrigin.
        const TWorldPoint northWest = MapToWorld(terrain, {t[0], t[3]});
        const TWorldPoint southEast = MapToWorld(terrain, {t[0] + sourceWidth * t[1], t[3] + sourceHeight * t[5]});
        left = northWest.X;
        right = southEast.X;
        // MapToWorld has already negated the northing; negating again keeps all four edges as
        // northings until they are stored.
        top = -northWest.Z;
        bottom = -southEast.Z;
        break;
    }
    case TRasterGeoreference::TUnits::Geographic: {
        const TGroundScale scale = GroundScaleAtCentre(georeference, sourceHeight);
        // World (0, 0) is the raster's centre here. With 200 columns of 0.01 degree and 70000 m
        // per degree, X runs from -70000 to 70000. The terrain's WKT is not set on this path, so
        // ToLongitudeLatitude refuses such a terrain.
        left = -sourceWidth * t[1] / 2 * scale.X;
        right = -left;
        top = -sourceHeight * t[5] / 2 * scale.Y;
        bottom = -top;
        break;
    }
    }
    for (const double bound : {left, right, top, bottom})
        if (!(std::abs(bound) <= FLT_MAX))
            throw THostError(name + ": its world bounds are not finite numbers within a single's range (X " +
                             Number(left) + " to " + Number(right) + ", northing " + Number(bottom) + " to " +
                             Number(top) + " m)");
    terrain.WorldMinX = left;
    terrain.WorldMaxX = right;
    // Z is the negated northing, so the top edge becomes the smallest Z.
    terrain.WorldMinZ = -top;
    terrain.WorldMaxZ = -bottom;
    // Cells served as they are keep their exact size, so that square cells have equal sides.
    const TGroundCellSize cell = GroundCellSize(georeference, sourceHeight);
    const bool ownCells = georeference.Units != TRasterGeoreference::TUnits::None;
    // A resampled axis spreads the full extent over the served cells: 1000 columns of 30 m served
    // as 500 give 60 m each. Width and Depth must therefore be set, and not zero, before this
    // call.
    terrain.CellSizeX = ownCells && terrain.Width == sourceWidth ? cell.X : std::abs(right - left) / terrain.Width;
    terrain.CellSizeZ = ownCells && terrain.Depth == sourceHeight ? cell.Y : std::abs(bottom - top) / terrain.Depth;
}

TMapPoint MetresToMap(const THostTerrain& terrain, TWorldPoint metres)
{
    return {metres.X / terrain.MetresPerMapUnit, -metres.Z / terrain.MetresPerMapUnit};
}

TMapPoint WorldToMap(const THostTerrain& terrain, TWorldPoint point)
{
    // The origin is added before the division by the map unit because it is held in metres, not
    // map units. MapToWorld undoes the two steps in reverse order.
    return MetresToMap(terrain, {point.X + terrain.OriginX, point.Z + terrain.OriginZ});
}

TWorldPoint MapToWorld(const THostTerrain& terrain, TMapPoint point)
{
    return {point.Easting * terrain.MetresPerMapUnit - terrain.OriginX,
            -(point.Northing * terrain.MetresPerMapUnit) - terrain.OriginZ};
}

TLocalOrigin LocalOriginOf(double minX, double maxX, double minZ, double maxZ)
{
    const double largest = std::max({std::abs(minX), std::abs(maxX), std::abs(minZ), std::abs(maxZ)});
    if (!(largest > LocalOriginThreshold)) return {};
    // Whole kilometres: subtracting them is exact, and the origin reads well when printed.
    return {std::round(minX / 1000) * 1000, std::round(minZ / 1000) * 1000};
}

void PlaceOrigin(THostTerrain& terrain, TOriginRule rule)
{
    if (rule == TOriginRule::Native) return;
    const TLocalOrigin origin =
        LocalOriginOf(terrain.WorldMinX, terrain.WorldMaxX, terrain.WorldMinZ, terrain.WorldMaxZ);
    // A far bound can exceed the threshold while the corner itself rounds to zero, as with minX
    // 200, minZ 300 and maxX 150000; there is then nothing to move.
    if (origin.X == 0 && origin.Z == 0) return;
    // The origin is assigned, not added to an earlier one, so the bounds must still be the file's
    // own metres here. All four shift alike, leaving extents and cell sizes unchanged.
    terrain.OriginX = origin.X;
    terrain.OriginZ = origin.Z;
    terrain.WorldMinX -= terrain.OriginX;
    terrain.WorldMaxX -= terrain.OriginX;
    terrain.WorldMinZ -= terrain.OriginZ;
    terrain.WorldMaxZ -= terrain.OriginZ;
}
