// A 1 km square terrain in UTM zone 32 N for the tests of what is laid over or around a terrain: east
// 500000 .. 501000 and north 5000000 .. 5001000, 100 x 100 cells, served with its local origin at the
// north-west corner: world X 0 .. 1000 east, Z 0 .. 1000 south. Its grid holds no heights.
#pragma once

#include <cpl_conv.h>
#include <memory>
#include <ogr_spatialref.h>

#include "host/dem/host_terrain.h"

inline THostTerrain UtmSquareTerrain()
{
    THostTerrain terrain;
    terrain.Width = 100;
    terrain.Depth = 100;
    terrain.WorldMaxX = 1000;
    terrain.WorldMaxZ = 1000;
    terrain.OriginX = 500000;
    terrain.OriginZ = -5001000;
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    char* wkt = nullptr;
    utm.exportToWkt(&wkt);
    terrain.SpatialReferenceWkt = wkt;
    CPLFree(wkt);
    return terrain;
}

// The square's centre in longitude and latitude (degrees); false when the transformation fails.
inline bool UtmSquareCentreInDegrees(double& longitude, double& latitude)
{
    OGRSpatialReference utm, geographic;
    utm.importFromEPSG(32632);
    geographic.importFromEPSG(4326);
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> toGeographic(
        OGRCreateCoordinateTransformation(&utm, &geographic));
    longitude = 500500, latitude = 5000500;
    return toGeographic != nullptr && toGeographic->Transform(1, &longitude, &latitude);
}
