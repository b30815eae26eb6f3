// The terrain as the renderer sees it: a continuous surface over a grid of elevations, with a pyramid
// of maximum heights that lets a ray skip every block of ground it passes above.
//
// The surface is the ground of every tool (grid/ground.h): each cell's elevation stands at the cell's
// centre, the ground is bilinear between the four surrounding centres, takes the nearest hull value
// between the outermost centres and the grid's edge, and there is no ground outside the grid's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "grid/grid_view.h"
#include "grid/ground.h"

struct TVector3 {
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// Where a ray met the ground.
struct TGroundHit {
    bool Hit = false;
    double Distance = 0;   // along the ray, in world units (the ray's direction is a unit vector)
    double Elevation = 0;  // of the surface at the hit
    TVector3 Normal;       // the surface's unit normal there, +Y up
    // The shading normal: the grid posts' central-difference normals interpolated over the patch met,
    // so that it runs on without a break across the edges of cells.
    TVector3 SmoothNormal;
};

class THeightField {
public:
    // Builds the pyramid: about 1.34 floats per cell. The view's heights must outlive the field.
    explicit THeightField(const TGridView& view);

    const TGridView& View() const { return FView; }

    // The ground the ray caster meets, for lookups at a world position.
    const TGround& Ground() const { return FGround; }

    // The first point where a ray from `origin` along the unit vector `direction` meets the ground,
    // within `maxDistance`. A ray that starts below the ground meets it at distance 0; the grid's edge
    // acts as a wall below the surface, so a ray entering the grid under the ground meets it there.
    //
    // `spread` is the ray's width per unit of distance (a pixel's angle). Where a block of 2^L cells
    // is no wider than the ray there, the ray meets the surface bilinear in the centres at the
    // block's corners instead of the block's cells: detail finer than a pixel is not looked for, so
    // a frame's cost follows the pyramid's depth rather than the grid's size. 0: every cell.
    //
    // `from`: a distance along the ray before which it is known not to meet the ground (from
    // ConeClearance); the walk starts there.
    //
    // `bend`: the ray rises by bend * t^2 above its straight line at distance t, the way the ground
    // of a curved earth falls away below a camera's level. Higher than the straight line everywhere,
    // the bent ray passes over every block that the straight one passes over, so the pyramid is
    // walked with the straight line and only the patches met are tested with the bent one.
    TGroundHit Cast(const TVector3& origin, const TVector3& direction, double maxDistance, double spread = 0,
                    double from = 0, double bend = 0) const;

    // A distance before which no ray from `origin` within `halfAngle` radians of the unit vector
    // `axis` meets the ground: the cone is walked through the pyramid once for all its rays, which
    // then start where it stopped. It stops where the cone may touch the ground, where it grows
    // wider than the blocks it passes, where it leaves the grid, and before rays of width `spread`
    // could meet the coarse surface of a block; 0 when the origin is not over the grid.
    double ConeClearance(const TVector3& origin, const TVector3& axis, double halfAngle, double spread) const;

    // Bytes of the pyramid, for the memory figure.
    size_t PyramidBytes() const;

private:
    // Level 0 holds one value per quad of the padded lattice of centres: quad (i, j) lies between
    // centres i-1 .. i and j-1 .. j (indices clamped to the grid, so the quads at the rim carry the
    // clamped values). Level L holds the maximum over 2^L x 2^L quads of level 0.
    struct TLevel {
        int32_t Columns = 0;
        int32_t Rows = 0;
        std::vector<float> Maximum;
        float At(int32_t column, int32_t row) const { return Maximum[size_t(row) * size_t(Columns) + size_t(column)]; }
    };

    // Where the traversal stopped: the distance of contact (negative for none) and the level and
    // cell of the patch met.
    struct TContact {
        double Distance = -1;
        int32_t Level = 0;
        int32_t Column = 0;
        int32_t Row = 0;
    };
    TContact Traverse(const double origin[3], const double direction[3], double maxDistance, double spread, double from,
                      double bend) const;
    // The highest level-`level` maximum of block (cu, cv) and its eight neighbours.
    float NeighbourhoodMaximum(int32_t level, int32_t cu, int32_t cv) const;
    // The stretch [tMin, tMax] of the ray (in grid coordinates) over the grid and below its highest
    // ground; false when there is none.
    bool Clip(const double origin[3], const double direction[3], double maxDistance, double& tMin, double& tMax) const;
    // The block the traversal starts from at t: the largest round the ray's start that the ray may
    // pass over or meet, found without walking down to it.
    void Start(int32_t& level, int32_t& cu, int32_t& cv, const double origin[3], const double direction[3], double t,
               double spread) const;
    // From block (cu, cv) of `level` into its child where the ray is, at (u, v) of the grid.
    void Descend(int32_t& level, int32_t& cu, int32_t& cv, double u, double v, double uMid, double vMid,
                 const double direction[3]) const;
    // To the neighbouring block (nu, nv) of `level`, one level up for every parent whose edge the ray
    // crossed and which it may pass over, at `height` there with a footprint of `reach`; false when
    // the ray leaves the grid.
    bool StepTo(int32_t& level, int32_t& cu, int32_t& cv, int32_t nu, int32_t nv, double height, double reach) const;
    // The slope (per grid unit) at post (column, row) of a level whose posts are `size` apart, by
    // central differences, one-sided at the grid's rim.
    void PostSlope(int32_t column, int32_t row, int32_t size, double& slopeU, double& slopeV) const;
    TVector3 UnitNormal(double slopeU, double slopeV) const;

    float Height(int32_t column, int32_t row) const;
    void BuildLevelZero();
    void BuildLevelAbove(const TLevel& below, TLevel& above);
    // Exact test of the bilinear patch of cell (column, row) of a level over [t0, t1] of the ray in
    // grid coordinates; returns the first t of contact or a negative value.
    double CastPatch(int32_t level, int32_t column, int32_t row, const double origin[3], const double direction[3],
                     double t0, double t1, double bend) const;

    TGridView FView;
    TGround FGround;
    double FCellX = 1;           // world units per column
    double FCellZ = 1;           // world units per row
    double FColumnsPerUnit = 1;  // their reciprocals
    double FRowsPerUnit = 1;
    double FCellSize = 1;  // the smaller of the two, unsigned
    std::vector<TLevel> FLevels;
};
