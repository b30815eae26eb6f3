/*
 * Converts points of a served terrain to WGS 84 longitude and latitude in one batch. Each point
 * goes back through the terrain's origin and map unit to easting and northing, and the whole list
 * is then handed to an OGR transformation built from the terrain's WKT. The same two arrays hold
 * the map coordinates first and the resulting angles afterwards.
 */
#include "host/dem/geo_transform.h"

#include <memory>
#include <ogr_spatialref.h>

#include "host/dem/georeference.h"
#include "host/kit/host_error.h"

namespace {

struct TTransformDeleter {
    void operator()(OGRCoordinateTransformation* transformation) const
    {
        OGRCoordinateTransformation::DestroyCT(transformation);
    }
};

}  // namespace

std::vector<TGeoPosition> ToLongitudeLatitude(const std::vector<TWorldPosition>& positions, const THostTerrain& terrain,
                                              const std::string& source)
{
    if (terrain.SpatialReferenceWkt.empty())
        throw THostError(source + ": no map projection behind its world coordinates, so no longitude and latitude "
                                  "(the demo terrain, rasters without georeferencing and rasters in degrees have "
                                  "none); use --format csv, json or chan");
    OGRSpatialReference from;
    if (from.importFromWkt(terrain.SpatialReferenceWkt.c_str()) != OGRERR_NONE)
        throw THostError(source + ": its spatial reference cannot be read");
    OGRSpatialReference to;
    to.SetWellKnownGeogCS("WGS84");
    // Easting before northing, longitude before latitude, whatever the authorities' axis order.
    from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation, TTransformDeleter> transformation(
        OGRCreateCoordinateTransformation(&from, &to));
    if (!transformation) throw THostError(source + ": no transformation from its spatial reference to WGS 84");

    std::vector<double> x(positions.size()), y(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        // WorldToMap adds the origin back and negates Z, which runs south: with OriginZ -5401000
        // and one metre per unit, Z 400 becomes northing 5400600.
        const TMapPoint map = WorldToMap(terrain, {positions[i].X, positions[i].Z});
        x[i] = map.Easting;
        y[i] = map.Northing;
    }
    std::vector<int> succeeded(positions.size(), 0);
    // Transform overwrites x and y in place; when it reports failure, the flags tell which
    // position to name. An empty list skips the call.
    if (!positions.empty() &&
        !transformation->Transform(static_cast<int>(positions.size()), x.data(), y.data(), nullptr, succeeded.data()))
        for (size_t i = 0; i < positions.size(); ++i)
            if (!succeeded[i])
                throw THostError(source + ": the position " + std::to_string(i) +
                                 " of the tracks has no longitude and latitude in WGS 84");

    std::vector<TGeoPosition> out(positions.size());
    // No heights were given to Transform, so Y is passed on unchanged.
    for (size_t i = 0; i < positions.size(); ++i) out[i] = {x[i], y[i], positions[i].Y};
    return out;
}
