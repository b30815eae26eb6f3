// The one mapping between a terrain's world and its map: a point's easting and northing in the map's
// unit about the terrain's origin, and the way back to the same point.
#include "host/dem/georeference.h"

#include <gtest/gtest.h>

namespace {

struct TCase {
    double MetresPerUnit, OriginX, OriginZ;
    TWorldPoint World;
    TMapPoint Map;
};

// Metres and US survey feet, with no origin and with a local one (Z is the negated northing).
const TCase Cases[] = {
    {1, 0, 0, {250, -4000}, {250, 4000}},
    {1, 612000, -5001000, {345.5, 234.5}, {612345.5, 5000765.5}},
    {0.3048006096012192, 0, 0, {3048.006096012192, -6096.012192024384}, {10000, 20000}},
    {0.3048006096012192, 3000, -6000, {48.006096012192, -96.012192024384}, {10000, 20000}},
};

TEST(Georeference, WorldAndMapAreOneMappingBothWays)
{
    for (const TCase& c : Cases) {
        THostTerrain terrain;
        terrain.MetresPerMapUnit = c.MetresPerUnit;
        terrain.OriginX = c.OriginX;
        terrain.OriginZ = c.OriginZ;
        SCOPED_TRACE(testing::Message() << c.MetresPerUnit << " m a unit, origin " << c.OriginX << ", " << c.OriginZ);
        const TMapPoint map = WorldToMap(terrain, c.World);
        EXPECT_NEAR(map.Easting, c.Map.Easting, 1e-6);
        EXPECT_NEAR(map.Northing, c.Map.Northing, 1e-6);
        const TWorldPoint back = MapToWorld(terrain, map);
        EXPECT_NEAR(back.X, c.World.X, 1e-6);
        EXPECT_NEAR(back.Z, c.World.Z, 1e-6);
        // The file's own metres are the world's with the origin added.
        const TMapPoint metres = MetresToMap(terrain, {c.World.X + c.OriginX, c.World.Z + c.OriginZ});
        EXPECT_EQ(metres.Easting, map.Easting);
        EXPECT_EQ(metres.Northing, map.Northing);
    }
}

}  // namespace
