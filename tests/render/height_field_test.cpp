// The ray caster's first contacts agree with a plain march along the ray over the flight tools' ground.
#include "render/height_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "cone_terrain.h"
#include "grid/ground.h"

namespace {

// A rough little terrain with a few sharp spikes: what a skipping traversal would step over.
struct TBumpyTerrain {
    std::vector<float> Heights;
    TGridView View;
    TBumpyTerrain(int width, int depth, double minX, double maxX, double minZ, double maxZ)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> height(0, 60);
        Heights.resize(size_t(width) * depth);
        for (float& h : Heights) h = height(random);
        for (int spike = 0; spike < 6; ++spike) Heights[random() % Heights.size()] = 400;
        View = {width, depth, Heights.data(), minX, maxX, minZ, maxZ, 0, 400};
    }
};

TVector3 Unit(const TVector3& v)
{
    const double length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    return {v.X / length, v.Y / length, v.Z / length};
}

// The first contact by marching in steps of `step` world units, then bisecting; -1 for none.
double MarchedContact(const THeightField& field, const TVector3& o, const TVector3& d, double limit, double step)
{
    auto under = [&](double t) {
        const std::optional<double> ground = field.Ground().HeightAt(o.X + t * d.X, o.Z + t * d.Z);
        return ground && o.Y + t * d.Y <= *ground;
    };
    if (under(0)) return 0;
    for (double t = step; t <= limit; t += step)
        if (under(t)) {
            double above = t - step, below = t;
            for (int i = 0; i < 50; ++i) (under((above + below) / 2) ? below : above) = (above + below) / 2;
            return below;
        }
    return -1;
}

TEST(HeightField, FirstContactAgreesWithAMarchAlongTheRay)
{
    const TBumpyTerrain terrain(45, 29, 0, 450, 0, 290);
    const THeightField field(terrain.View);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(-200, 650), y(-20, 700), z(-200, 490), unit(-1, 1);
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i) {
        const TVector3 origin{x(random), y(random), z(random)};
        const TVector3 d = Unit({unit(random), unit(random) * 0.6 - 0.2, unit(random)});
        const TGroundHit hit = field.Cast(origin, d, 2000);
        const double marched = MarchedContact(field, origin, d, 2000, 0.02);
        ASSERT_EQ(hit.Hit, marched >= 0) << "ray " << i;
        if (hit.Hit) {
            ++hits;
            // The march can only find a contact late, by less than its step, at a graze.
            EXPECT_NEAR(hit.Distance, marched, 0.03) << "ray " << i;
            // A ray that enters through the grid's edge under the ground meets it on the edge.
            const std::optional<double> ground =
                field.Ground().HeightAt(std::clamp(origin.X + hit.Distance * d.X, 0.0, 450.0),
                                        std::clamp(origin.Z + hit.Distance * d.Z, 0.0, 290.0));
            ASSERT_TRUE(ground);
            EXPECT_NEAR(hit.Elevation, *ground, 1e-6) << "ray " << i;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(hits, 300);
    EXPECT_GT(misses, 300);
}

TEST(HeightField, RaysStraightUpAndDownAndAlongTheAxes)
{
    const TBumpyTerrain terrain(16, 16, 0, 160, 0, 160);
    const THeightField field(terrain.View);
    const std::optional<double> ground = field.Ground().HeightAt(55, 85);
    ASSERT_TRUE(ground);
    const TGroundHit down = field.Cast({55, 1000, 85}, {0, -1, 0}, 5000);
    ASSERT_TRUE(down.Hit);
    EXPECT_NEAR(down.Distance, 1000 - *ground, 1e-9);
    EXPECT_FALSE(field.Cast({55, 1000, 85}, {0, 1, 0}, 5000).Hit);
    EXPECT_FALSE(field.Cast({-10, 1000, 85}, {0, -1, 0}, 5000).Hit) << "outside the grid there is no ground";
    // Level, along +X and -Z, low enough to meet the first bump in the way.
    for (const TVector3& d : {TVector3{1, 0, 0}, TVector3{0, 0, -1}}) {
        const TVector3 origin{d.X > 0 ? -50.0 : 75.0, 30, d.X > 0 ? 75.0 : 210.0};
        const TGroundHit hit = field.Cast(origin, d, 5000);
        EXPECT_EQ(hit.Hit, MarchedContact(field, origin, d, 5000, 0.01) >= 0);
        if (hit.Hit) {
            EXPECT_NEAR(hit.Distance, MarchedContact(field, origin, d, 5000, 0.01), 0.02);
        }
    }
}

TEST(HeightField, DiagonalRaysThroughTheCellsCornersMeetTheGroundWhereTheMarchDoes)
{
    // From cell centres at 45 degrees over square cells, a ray reaches both edges of every cell at the
    // same distance, to the last bit: it goes on from corner to corner, where the walk steps into the
    // diagonal neighbour and, climbing, into blocks whose edge it crossed along only one axis.
    const TBumpyTerrain terrain(64, 64, 0, 640, 0, 640);
    const THeightField field(terrain.View);
    std::mt19937 random(5);
    std::uniform_int_distribution<int> cell(0, 63);
    std::uniform_real_distribution<double> height(70, 300), fall(0.1, 1.0);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const TVector3 origin{cell(random) * 10 + 5.0, height(random), cell(random) * 10 + 5.0};
        const TVector3 d = Unit({i % 2 == 0 ? 1.0 : -1.0, -fall(random), i % 4 < 2 ? 1.0 : -1.0});
        const TGroundHit hit = field.Cast(origin, d, 5000);
        const double marched = MarchedContact(field, origin, d, 5000, 0.02);
        ASSERT_EQ(hit.Hit, marched >= 0) << "ray " << i;
        if (!hit.Hit) continue;
        ++hits;
        EXPECT_NEAR(hit.Distance, marched, 0.03) << "ray " << i;
    }
    EXPECT_GT(hits, 100);
}

TEST(HeightField, ARayFromInfinityOrAlongANonFiniteDirectionMeetsNothing)
{
    const TBumpyTerrain terrain(16, 16, 0, 160, 0, 160);
    const THeightField field(terrain.View);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TVector3 Origin, Direction;
    } rays[] = {
        {{55, inf, 85}, {0, -1, 0}},       {{55, -inf, 85}, {0, 1, 0}},        {{inf, 30, 85}, {-1, 0, 0}},
        {{55, 1000, 85}, {nan, nan, nan}}, {{55, 3e38, 85}, {0.1, -inf, 0.1}}, {{nan, 30, 85}, {1, 0, 0}},
    };
    for (const auto& ray : rays) {
        EXPECT_FALSE(field.Cast(ray.Origin, ray.Direction, inf).Hit) << ray.Origin.Y << " " << ray.Direction.Y;
        EXPECT_EQ(field.ConeClearance(ray.Origin, ray.Direction, 0.01, 0.001), 0) << ray.Origin.Y;
    }
}

TEST(HeightField, PyramidStaysWithinTheGrid)
{
    // About two thirds of a float per cell, and whole tiles of 4 x 4 at each level: on tiny grids the
    // tiles are most of it.
    for (const int side : {1, 2, 3, 100, 513}) {
        const TBumpyTerrain terrain(side, side + 1, 0, 10, 0, 10);
        const THeightField field(terrain.View);
        EXPECT_LE(field.PyramidBytes(), terrain.Heights.size() * sizeof(float) + 512) << side;
    }
}

}  // namespace

namespace {

TEST(HeightField, CoarseBlocksForWideRaysStayCloseToTheSurface)
{
    // Rays several cells wide where they meet the cone: they meet the ground filtered to blocks at most
    // twice their footprint, which a falling ray stretches along the ground (up to 2 times). Where
    // they meet it lies on the ray and within the relief such a block can hide of the cells' ground
    // there: the cone's slope over the block's width.
    const TConeTerrain cone;
    const THeightField field(cone.View);
    const TVector3 origin{-600, 900, 1100};
    const double spread = 0.008;  // 12 m, two cells and more, at 1500 m
    const double slope = (TConeTerrain::Peak - TConeTerrain::Plain) / TConeTerrain::Radius;
    int compared = 0, differing = 0, coarse = 0;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 40; ++j) {
            TVector3 d{1, -0.15 - 0.01 * j, -0.5 + i / 60.0};
            const double length = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
            d = {d.X / length, d.Y / length, d.Z / length};
            const TGroundHit exact = field.Cast(origin, d, 1e9);
            const TGroundHit wide = field.Cast(origin, d, 1e9, spread);
            if (exact.Hit != wide.Hit) {
                ++differing;
                continue;
            }
            if (!exact.Hit) continue;
            ++compared;
            EXPECT_NEAR(wide.Elevation, origin.Y + wide.Distance * d.Y, 1e-6) << "the hit lies on the ray";
            const double x = origin.X + wide.Distance * d.X, z = origin.Z + wide.Distance * d.Z;
            const std::optional<double> ground = field.Ground().HeightAt(x, z);
            ASSERT_TRUE(ground) << i << ", " << j;
            const double block = 2 * spread * wide.Distance / std::min(1.0, std::max(-d.Y, 0.5));
            EXPECT_NEAR(wide.Elevation, *ground, slope * block + 1e-6) << i << ", " << j;
            coarse += std::abs(wide.Elevation - *ground) > 0.5;
        }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(coarse, 100) << "the wide rays meet coarser ground than the cells'";
    EXPECT_LE(differing, 24) << "only grazing rays at the silhouette may change between hit and miss";
}

}  // namespace

namespace {

// A random direction within `halfAngle` of the unit vector `axis`.
TVector3 WithinCone(const TVector3& axis, double halfAngle, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1, 1);
    for (;;) {
        const TVector3 offset{unit(random), unit(random), unit(random)};
        const TVector3 d =
            Unit({axis.X + offset.X * halfAngle, axis.Y + offset.Y * halfAngle, axis.Z + offset.Z * halfAngle});
        if (std::acos(std::min(1.0, d.X * axis.X + d.Y * axis.Y + d.Z * axis.Z)) <= halfAngle) return d;
    }
}

// Cones from random points over a grid's view, up to 1.6 times as high as its highest ground.
struct TRandomCones {
    std::uniform_real_distribution<double> X, Z, Y, Unit{-1, 1};
    explicit TRandomCones(const TGridView& view)
        : X(view.WorldMinX, view.WorldMaxX), Z(view.WorldMinZ, view.WorldMaxZ),
          Y(view.MaxElevation * 0.2, view.MaxElevation * 1.6)
    {}
    TVector3 Origin(std::mt19937& random) { return {X(random), Y(random), Z(random)}; }
    // An axis whose height is `rise` times a random share of 1 and `tilt`.
    TVector3 Axis(std::mt19937& random, double rise, double tilt)
    {
        return ::Unit({Unit(random), Unit(random) * rise + tilt, Unit(random)});
    }
};

TEST(HeightField, NoRayOfAConeMeetsTheGroundBeforeItsClearance)
{
    // Over the spiky terrain and the cone's peak, narrow and wide cones from inside and above the
    // grid: every ray within a cone meets the ground no nearer than the cone's clearance, and cast
    // from the clearance on it meets it at the same distance as cast from its origin.
    const TBumpyTerrain bumps(45, 29, 0, 450, 0, 290);
    const TConeTerrain cone;
    std::mt19937 random(5);
    for (const TGridView& view : {bumps.View, cone.View}) {
        const THeightField field(view);
        TRandomCones cones(view);
        int hits = 0, advanced = 0;
        for (int c = 0; c < 400; ++c) {
            const TVector3 origin = cones.Origin(random);
            const TVector3 axis = cones.Axis(random, 0.5, -0.3);
            const double halfAngle = c % 2 == 0 ? 0.004 : 0.05;
            const double spread = c % 4 < 2 ? 0.0 : 0.001;
            const double clearance = field.ConeClearance(origin, axis, halfAngle, spread);
            ASSERT_GE(clearance, 0);
            for (int r = 0; r < 30; ++r) {
                const TVector3 d = WithinCone(axis, halfAngle, random);
                const TGroundHit plain = field.Cast(origin, d, INFINITY, spread);
                if (!plain.Hit) continue;
                ++hits;
                ASSERT_GE(plain.Distance, clearance) << "cone " << c << " ray " << r;
                const TGroundHit skipped = field.Cast(origin, d, INFINITY, spread, clearance);
                ASSERT_TRUE(skipped.Hit) << "cone " << c << " ray " << r;
                EXPECT_NEAR(skipped.Distance, plain.Distance, 1e-9 * (1 + plain.Distance)) << "cone " << c;
                advanced += clearance > 0.5 * plain.Distance;
            }
        }
        EXPECT_GT(hits, 1000);
        EXPECT_GT(advanced, hits / 3) << "the cones go some way before they stop: " << advanced << " of " << hits;
    }
    // Not over the grid: nothing is known.
    const THeightField field(cone.View);
    EXPECT_EQ(field.ConeClearance({-50, 2000, 100}, {1, 0, 0}, 0.01, 0), 0);
}

void ExpectSameHit(const TGroundHit& a, const TGroundHit& b, int cone, int ray)
{
    // To the bit: a frame must not depend on where its rays' walks started.
    EXPECT_EQ(a.Hit, b.Hit) << "cone " << cone << " ray " << ray;
    EXPECT_EQ(a.Distance, b.Distance) << "cone " << cone << " ray " << ray;
    EXPECT_EQ(a.Elevation, b.Elevation) << "cone " << cone << " ray " << ray;
    EXPECT_EQ(a.FilteredWidth, b.FilteredWidth) << "cone " << cone << " ray " << ray;
    for (const auto& [x, y] : {std::pair{a.FacetNormal, b.FacetNormal}, std::pair{a.SmoothNormal, b.SmoothNormal}}) {
        EXPECT_EQ(x.X, y.X) << "cone " << cone << " ray " << ray;
        EXPECT_EQ(x.Y, y.Y) << "cone " << cone << " ray " << ray;
        EXPECT_EQ(x.Z, y.Z) << "cone " << cone << " ray " << ray;
    }
}

TEST(HeightField, RaysCastPastANarrowerConesClearanceMeetTheGroundAsFromTheWiderOnes)
{
    // A cone within each cone, its walk going on from the wider one's clearance: it clears no less,
    // none of its rays meets the ground before its clearance, and cast past it each meets the ground
    // exactly as cast from the wider cone's clearance: narrow rays (walked quad by quad), rays wide
    // enough to meet coarser levels, straight and bent, over small and larger rough grids.
    const TBumpyTerrain small(45, 29, 0, 450, 0, 290), large(160, 130, 0, 1600, 0, 1300);
    const TConeTerrain cone;
    std::mt19937 random(9);
    for (const TGridView& view : {small.View, large.View, cone.View}) {
        const THeightField field(view);
        TRandomCones cones(view);
        int hits = 0, further = 0;
        for (int c = 0; c < 400; ++c) {
            const TVector3 origin = cones.Origin(random);
            const TVector3 axis = cones.Axis(random, 0.3, -0.25);
            const double halfAngle = c % 2 == 0 ? 0.004 : 0.03;
            const double spread = (c / 2) % 3 == 0 ? 0.0 : (c / 2) % 3 == 1 ? 0.0005 : 0.004;
            const double bend = c % 5 == 0 ? 2e-5 : 0;
            const double from = field.ConeClearance(origin, axis, halfAngle, spread);
            const TVector3 narrower = WithinCone(axis, 0.6 * halfAngle, random);
            const double later = field.ConeClearance(origin, narrower, 0.4 * halfAngle, spread, from);
            ASSERT_GE(later, from) << "cone " << c;
            further += later > from;
            for (int r = 0; r < 30; ++r) {
                const TVector3 d = WithinCone(narrower, 0.4 * halfAngle, random);
                const TGroundHit plain = field.Cast(origin, d, INFINITY, spread, 0, bend);
                if (plain.Hit) {
                    ASSERT_GE(plain.Distance, later) << "cone " << c << " ray " << r;
                }
                hits += plain.Hit;
                ExpectSameHit(field.CastPast(origin, d, INFINITY, spread, from, later, bend),
                              field.Cast(origin, d, INFINITY, spread, from, bend), c, r);
            }
        }
        EXPECT_GT(hits, 1000);
        EXPECT_GT(further, 100) << "the narrower cones go on from where the wider ones stopped";
    }
}

}  // namespace
