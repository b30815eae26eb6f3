// The terrain as the renderer sees it: a continuous surface over a grid of elevations, with a pyramid
// of maximum heights that lets a ray skip every block of ground it passes above.
//
// The surface is the ground of every tool (grid/ground.h): each cell's elevation stands at the cell's
// centre, the ground is bilinear between the four surrounding centres, takes the nearest hull value
// between the outermost centres and the grid's edge, and there is no ground outside the grid's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // The surface's normal there, +Y up, with a Y of 1: the renderer shades with the smooth one
    // below, so the patch's own is left unnormalised until asked for.
    TVector3 FacetNormal;
    TVector3 Normal() const;  // FacetNormal of unit length
    // The shading normal: the grid posts' central-difference normals interpolated over the patch met,
    // so that it runs on without a break across the edges of cells.
    TVector3 SmoothNormal;
    // 0 where the ray met the grid's own cells; else the width, in world units, of the cells of the
    // filtered level it met, whose surface may lie that much below the grid's finer ground.
    double FilteredWidth = 0;
};

class THeightField {
public:
    // Builds the pyramid: about two thirds of a float per cell. The view's heights must outlive the field.
    explicit THeightField(const TGridView& view);
    // The walk's table points into the pyramid.
    THeightField(const THeightField&) = delete;
    THeightField& operator=(const THeightField&) = delete;

    const TGridView& View() const { return FView; }

    // The ground the ray caster meets, for lookups at a world position.
    const TGround& Ground() const { return FGround; }

    // The first point where a ray from `origin` along the unit vector `direction` meets the ground,
    // within `maxDistance`. A ray that starts below the ground meets it at distance 0; the grid's edge
    // acts as a wall below the surface, so a ray entering the grid under the ground meets it there.
    //
    // `spread` is the ray's width per unit of distance (a pixel's angle); on level ground its
    // footprint is longer along a falling ray, by 1 / |direction.Y| up to 2 times. Where a block of 2^L
    // cells is no wider than twice that footprint, the ray meets the ground filtered to the block's
    // size (bilinear in the pyramid's filtered posts at the block's corners) instead of the block's
    // cells, and its shading comes from there too: detail finer than a pixel can show is not looked
    // for, which would only alias, so a frame's cost follows the pyramid's depth rather than the
    // grid's size. 0: every cell.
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
    //
    // `from`: a clearance already known for this cone (that of a wider cone holding it, as a tile's
    // holds its quarters'): the walk goes on from there, looking only at the blocks the cone's rays
    // pass over, so that narrower cones clear further for little more work; not at all where
    // CastPast would make no use of it.
    double ConeClearance(const TVector3& origin, const TVector3& axis, double halfAngle, double spread,
                         double from = 0) const;
    // The same for the cone round four unit rays from `origin` (the corners of a tile of pixels), which
    // holds every ray between them.
    double ConeClearance(const TVector3& origin, const TVector3 (&corners)[4], double spread, double from = 0) const;

    // Cast from `from`, for a ray also known not to meet the ground before `later` (the clearance of
    // a narrower cone round it): the same hit, to the last bit, as Cast from `from`, found with less
    // work. Where the ray's footprint is narrower than two cells, it can meet only the grid's own
    // cells, and which it meets first does not depend on where its walk starts: there the ray is
    // walked quad by quad from `later`; elsewhere as Cast does. So a frame does not depend on how
    // closely its rays' clearances were found.
    TGroundHit CastPast(const TVector3& origin, const TVector3& direction, double maxDistance, double spread,
                        double from, double later, double bend = 0) const
    {
        // A ray already wider than two cells at `from` is walked as Cast walks it.
        return CastPastGoesFurther(from, spread)
                   ? CastByQuads(origin, direction, maxDistance, spread, from, later, bend)
                   : Cast(origin, direction, maxDistance, spread, from, bend);
    }
    // Whether CastPast may walk rays `spread` wide faster from a clearance beyond `from`: while the
    // footprints of some are narrower than two cells there.
    bool CastPastGoesFurther(double from, double spread) const { return from * 2 * spread < 2 * FCellSize; }

    // Bytes of the pyramid, for the memory figure.
    size_t PyramidBytes() const;

private:
    // Values on a lattice stored in tiles of 4 x 4 (64 bytes, a cache line), so that a ray's walk,
    // which turns from column to row as often as the other way, finds its neighbours in the line it
    // has; out-of-range reads clamp to the lattice.
    static size_t TiledIndex(int32_t tilesAcross, int32_t column, int32_t row)
    {
        return ((size_t(row >> 2) * size_t(tilesAcross) + size_t(column >> 2)) << 4) |
               size_t(((row & 3) << 2) | (column & 3));
    }
    struct TTiled {
        int32_t Columns = 0;
        int32_t Rows = 0;
        int32_t TilesAcross = 0;
        std::vector<float> Values;
        void Resize(int32_t columns, int32_t rows);
        size_t Index(int32_t column, int32_t row) const { return TiledIndex(TilesAcross, column, row); }
        float At(int32_t column, int32_t row) const { return Values[Index(column, row)]; }
        float& At(int32_t column, int32_t row) { return Values[Index(column, row)]; }
    };
    // The pyramid. Level 0's cells are the quads of the padded lattice of centres: quad (i, j) lies
    // between centres i-1 .. i and j-1 .. j (indices clamped to the grid). A cell of level L is a
    // block of 2^L x 2^L quads; its corners are posts k = column, column + 1 (rows likewise) of the
    // level, at centre k * 2^L - 1. Each level above 0 keeps
    //  - Mean: the ground filtered to its posts' spacing (each post the [1 2 1] / 4 tent, across and
    //    down, of the posts of the level below round it): the surface a ray as wide as a cell meets,
    //    without the detail finer than it, which would only alias;
    //  - Bound: the highest of the cell's children's bounds and its own corners' means, so that a
    //    ray above a block's bound meets neither its cells nor any filtered surface over it.
    // Level 0's posts are the grid's elevations and its bounds the highest of a quad's four.
    struct TLevel {
        int32_t Columns = 0;
        int32_t Rows = 0;
        TTiled Bound;
        TTiled Mean;
    };

    // What a walk's steps need of a level, side by side in one small table, so that a step reaches
    // its level's values without going through the level's vectors.
    struct TLevelView {
        const float* Bound = nullptr;  // tiled as TTiled; none at level 0, whose cells are always tested
        const float* Mean = nullptr;   // likewise
        int32_t BoundTilesAcross = 0;
        int32_t MeanTilesAcross = 0;
        int32_t Columns = 0;
        int32_t Rows = 0;
        double Width = 0;    // of a cell in world units, 2^level * FCellSize
        double PerSize = 1;  // 2^-level
    };

    // Where the traversal stopped: the distance of contact (negative for none) and the level and
    // cell of the patch met.
    struct TContact {
        double Distance = -1;
        int32_t Level = 0;
        int32_t Column = 0;
        int32_t Row = 0;
    };
    // CastPast for a ray that may be narrower than two cells at `from`.
    TGroundHit CastByQuads(const TVector3& origin, const TVector3& direction, double maxDistance, double spread,
                           double from, double later, double bend) const;
    // The hit at a contact of the ray (o, d) in grid coordinates.
    TGroundHit HitAt(const double origin[3], const double direction[3], const TContact& contact) const;
    // The walk of the cone round the axis (o, d) from block (cu, cv) of `level` at t: see ConeClearance.
    // With `swept`, the walk looks only at the blocks the cone's ball sweeps over along the block,
    // else at the block's eight neighbours too.
    double ConeWalk(const double origin[3], const double direction[3], double halfAngle, double spread, int32_t level,
                    int32_t cu, int32_t cv, double t, bool swept) const;
    // The highest level-`level` maximum of the blocks that a ball of `radius` (world units, no wider
    // than a block) round the ray's points over [t0, t1] in block (cu, cv) reaches.
    float SweptMaximum(int32_t level, int32_t cu, int32_t cv, const double origin[3], const double direction[3],
                       double t0, double t1, double radius) const;
    // Traverse's contact for the ray (o, d) of footprint `reach` from `from`, found quad by quad of
    // level 0 from the quad it is in at `later`, before which it meets no ground; none where its
    // footprint grows wider than two cells first, or when CellWalkQuads quads do not tell, with
    // `resume` then the line the ray crossed last, from which Traverse goes on as from `from`.
    static constexpr int CellWalkQuads = 64;
    std::optional<TContact> CellWalk(const double origin[3], const double direction[3], double maxDistance,
                                     double reach, double from, double later, double bend, double& resume) const;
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
    // From block (cu, cv) of `level` down into the quad's ancestors where the ray is at t: one level
    // down, and on while the ray is not above the block there and it is wider than the ray; with
    // `once`, one level only. `enteredU`, `enteredV`: the ray came in across the block's edge along
    // that axis.
    void Descend(int32_t& level, int32_t& cu, int32_t& cv, const double origin[3], const double direction[3], double t,
                 double reach, bool once, bool enteredU = false, bool enteredV = false) const;
    // To the neighbouring block (nu, nv) of `level`, one level up for every parent whose edge the ray
    // crossed and which it may pass over, at `height` there with a footprint of `reach`; false when
    // the ray leaves the grid.
    bool StepTo(int32_t& level, int32_t& cu, int32_t& cv, int32_t nu, int32_t nv, double height, double reach) const;
    // The slope (per grid unit) at grid post (column, row), by central differences, one-sided at the
    // grid's rim.
    void PostSlope(int32_t column, int32_t row, double& slopeU, double& slopeV) const;
    // The same for post (k, l) of a level above 0, from its filtered posts.
    void MeanSlope(int32_t level, int32_t k, int32_t l, double& slopeU, double& slopeV) const;
    TVector3 UnitNormal(double slopeU, double slopeV) const;

    float Height(int32_t column, int32_t row) const;
    // The level's ground at its post (k, l); the highest of cell (column, row) and its filtered surfaces.
    float Post(int32_t level, int32_t k, int32_t l) const;
    float Bound(int32_t level, int32_t column, int32_t row) const;
    // The four corners of cell (column, row) of a level: (k, l), (k + 1, l), (k, l + 1), (k + 1, l + 1).
    void Corners(int32_t level, int32_t column, int32_t row, double corners[4]) const;
    void BuildLevel(int32_t level);
    void AddLevelView();
    // The first t of contact of the ray over [t0, t1] with cell (column, row) of a level, whose
    // ground the ray at its lowest there, `yLow`, may meet: a negative value when it passes over.
    double MeetCell(int32_t level, int32_t column, int32_t row, const double origin[3], const double direction[3],
                    double t0, double t1, double yLow, double bend) const;
    // Exact test of the bilinear patch over `corners` of cell (column, row) of a level over [t0, t1]
    // of the ray in grid coordinates; returns the first t of contact or a negative value.
    double CastPatch(int32_t level, int32_t column, int32_t row, const double corners[4], const double origin[3],
                     const double direction[3], double t0, double t1, double bend) const;

    TGridView FView;
    TGround FGround;
    double FCellX = 1;           // world units per column
    double FCellZ = 1;           // world units per row
    double FColumnsPerUnit = 1;  // their reciprocals
    double FRowsPerUnit = 1;
    double FCellSize = 1;  // the smaller of the two, unsigned
    std::vector<TLevel> FLevels;
    std::vector<TLevelView> FLevelViews;  // into FLevels
};
