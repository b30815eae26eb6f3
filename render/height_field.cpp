#include "render/height_field.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The widest cells a ray may meet per unit of its distance, for a ray `spread` wide per unit of
// distance whose direction has a height of `slant` (-1 to 1). A falling ray's footprint on level
// ground is longer than wide by 1 / |slant|, and the level of the pyramid it meets follows the longer
// side, as a texture's mip level does; but at most MaxStretch times, as a nearly level ray meets most
// of what it shows at a silhouette, on ground that faces it. A rising ray can meet only ground that
// faces it, which its footprint does not stretch over. A pixel can show relief no finer than twice
// its footprint without aliasing: the ray meets the finest level whose posts are no closer than its
// footprint, whose cells are at most twice as wide.
constexpr double MaxStretch = 2;
double Reach(double spread, double slant)
{
    return slant >= 0 ? 2 * spread : 2 * spread / std::clamp(-slant, 1 / MaxStretch, 1.0);
}

// The smallest root of c0 + c1 t + c2 t^2 in (0, limit], given c0 > 0; negative when there is none.
double FirstRoot(double c0, double c1, double c2, double limit)
{
    double best = -1;
    auto consider = [&](double root) {
        if (root >= 0 && root <= limit && (best < 0 || root < best)) best = root;
    };
    if (std::abs(c2) <= 1e-12 * (std::abs(c1) + std::abs(c0))) {
        if (c1 < 0) consider(-c0 / c1);
    } else {
        const double discriminant = c1 * c1 - 4 * c2 * c0;
        if (discriminant >= 0) {
            const double q = -0.5 * (c1 + std::copysign(std::sqrt(discriminant), c1));
            if (q != 0) consider(c0 / q);
            consider(q / c2);
        }
    }
    if (best < 0 && c0 + limit * (c1 + limit * c2) <= 0) best = limit;  // a contact rounding hid from the formula
    return best;
}

}  // namespace

THeightField::THeightField(const TGridView& view) : FView(view), FGround(view)
{
    FCellX = (view.WorldMaxX - view.WorldMinX) / view.Width;
    FCellZ = (view.WorldMaxZ - view.WorldMinZ) / view.Depth;
    FCellSize = std::min(std::abs(FCellX), std::abs(FCellZ));
    FColumnsPerUnit = 1 / FCellX;
    FRowsPerUnit = 1 / FCellZ;
    TLevel quads;
    quads.Columns = FView.Width + 1;
    quads.Rows = FView.Depth + 1;
    FLevels.push_back(std::move(quads));
    AddLevelView();
    while (FLevels.back().Columns > 1 || FLevels.back().Rows > 1) {
        BuildLevel(int32_t(FLevels.size()));
        AddLevelView();
    }
}

void THeightField::AddLevelView()
{
    // The levels' vectors keep their buffers when FLevels grows, as they move.
    const int32_t level = int32_t(FLevels.size()) - 1;
    const TLevel& cells = FLevels.back();
    TLevelView view;
    if (level > 0) {
        view.Bound = cells.Bound.Values.data();
        view.Mean = cells.Mean.Values.data();
        view.BoundTilesAcross = cells.Bound.TilesAcross;
        view.MeanTilesAcross = cells.Mean.TilesAcross;
    }
    view.Columns = cells.Columns;
    view.Rows = cells.Rows;
    view.Width = double(int64_t(1) << level) * FCellSize;
    view.PerSize = 1.0 / double(int64_t(1) << level);  // exact: a power of two
    FLevelViews.push_back(view);
}

void THeightField::TTiled::Resize(int32_t columns, int32_t rows)
{
    Columns = columns;
    Rows = rows;
    TilesAcross = (columns + 3) / 4;
    Values.assign(size_t(TilesAcross) * size_t((rows + 3) / 4) * 16, 0.0f);
}

float THeightField::Height(int32_t column, int32_t row) const
{
    column = std::clamp(column, 0, FView.Width - 1);
    row = std::clamp(row, 0, FView.Depth - 1);
    return FView.Heights[size_t(row) * size_t(FView.Width) + size_t(column)];
}

float THeightField::Post(int32_t level, int32_t k, int32_t l) const
{
    if (level == 0) return Height(k - 1, l - 1);
    const TTiled& mean = FLevels[size_t(level)].Mean;
    return mean.At(std::clamp(k, 0, mean.Columns - 1), std::clamp(l, 0, mean.Rows - 1));
}

float THeightField::Bound(int32_t level, int32_t column, int32_t row) const
{
    if (level > 0) {
        const TLevelView& view = FLevelViews[size_t(level)];
        return view.Bound[TiledIndex(view.BoundTilesAcross, column, row)];
    }
    return std::max(std::max(Height(column - 1, row - 1), Height(column, row - 1)),
                    std::max(Height(column - 1, row), Height(column, row)));
}

void THeightField::Corners(int32_t level, int32_t column, int32_t row, double corners[4]) const
{
    if (level > 0) {
        // A cell's corner posts are all within the level's lattice of posts, one wider and deeper
        // than its cells: no clamps. The next post across is in the next tile after a tile's last
        // column, and likewise down.
        const TLevelView& view = FLevelViews[size_t(level)];
        const float* post = view.Mean + TiledIndex(view.MeanTilesAcross, column, row);
        const size_t across = (column & 3) == 3 ? 13 : 1;
        const size_t down = (row & 3) == 3 ? size_t(view.MeanTilesAcross) * 16 - 12 : 4;
        corners[0] = post[0];
        corners[1] = post[across];
        corners[2] = post[down];
        corners[3] = post[down + across];
        return;
    }
    const int32_t i = column - 1, j = row - 1;
    if (i >= 0 && j >= 0 && i + 1 < FView.Width && j + 1 < FView.Depth) {
        const float* post = FView.Heights + size_t(j) * size_t(FView.Width) + size_t(i);
        corners[0] = post[0];
        corners[1] = post[1];
        corners[2] = post[FView.Width];
        corners[3] = post[FView.Width + 1];
        return;
    }
    corners[0] = Post(0, column, row);
    corners[1] = Post(0, column + 1, row);
    corners[2] = Post(0, column, row + 1);
    corners[3] = Post(0, column + 1, row + 1);
}

void THeightField::BuildLevel(int32_t level)
{
    const TLevel& below = FLevels[size_t(level) - 1];
    TLevel above;
    above.Columns = (below.Columns + 1) / 2;
    above.Rows = (below.Rows + 1) / 2;
    // The filtered posts, a row at a time: the tent across each of the three rows below round it,
    // then down.
    const int32_t postColumns = above.Columns + 1, postRows = above.Rows + 1;
    above.Mean.Resize(postColumns, postRows);
    std::vector<float> across(size_t(postColumns) * 3);
    const auto filterRow = [&](int32_t sourceRow, float* out) {
        for (int32_t k = 0; k < postColumns; ++k)
            out[k] = 0.25f * (Post(level - 1, 2 * k - 1, sourceRow) + Post(level - 1, 2 * k + 1, sourceRow)) +
                     0.5f * Post(level - 1, 2 * k, sourceRow);
    };
    for (int32_t l = 0; l < postRows; ++l) {
        float* rows[3] = {across.data(), across.data() + postColumns, across.data() + 2 * postColumns};
        for (int32_t tap = 0; tap < 3; ++tap) filterRow(2 * l - 1 + tap, rows[tap]);
        for (int32_t k = 0; k < postColumns; ++k)
            above.Mean.At(k, l) = 0.25f * (rows[0][k] + rows[2][k]) + 0.5f * rows[1][k];
    }
    // The bounds: the children's, and the cell's own corners.
    above.Bound.Resize(above.Columns, above.Rows);
    for (int32_t row = 0; row < above.Rows; ++row)
        for (int32_t column = 0; column < above.Columns; ++column) {
            const int32_t c0 = 2 * column, r0 = 2 * row;
            const int32_t c1 = std::min(c0 + 1, below.Columns - 1), r1 = std::min(r0 + 1, below.Rows - 1);
            const float children = std::max(std::max(Bound(level - 1, c0, r0), Bound(level - 1, c1, r0)),
                                            std::max(Bound(level - 1, c0, r1), Bound(level - 1, c1, r1)));
            const float corners =
                std::max(std::max(above.Mean.At(column, row), above.Mean.At(column + 1, row)),
                         std::max(above.Mean.At(column, row + 1), above.Mean.At(column + 1, row + 1)));
            above.Bound.At(column, row) = std::max(children, corners);
        }
    FLevels.push_back(std::move(above));
}

size_t THeightField::PyramidBytes() const
{
    size_t bytes = 0;
    for (const TLevel& level : FLevels)
        bytes += (level.Bound.Values.capacity() + level.Mean.Values.capacity()) * sizeof(float);
    return bytes;
}

double THeightField::CastPatch(int32_t level, int32_t column, int32_t row, const double corners[4],
                               const double origin[3], const double direction[3], double t0, double t1,
                               double bend) const
{
    // Cell (column, row) of the level spans u = column * size - 1 .. (column + 1) * size - 1, likewise v;
    // its patch is bilinear in its corners.
    const int32_t size = int32_t(1) << level;
    const int32_t i0 = column * size - 1, j0 = row * size - 1;
    const double h00 = corners[0], h10 = corners[1], h01 = corners[2], h11 = corners[3];
    const double a = h10 - h00, b = h01 - h00, c = h00 - h10 - h01 + h11;
    // In units of the patch, taken from t0 on, so that a far origin costs no precision.
    // Sizes are powers of two: multiplying by the reciprocal is the same as dividing, and cheaper.
    const double perSize = FLevelViews[size_t(level)].PerSize;
    const double s = (origin[0] + t0 * direction[0] - i0) * perSize;
    const double r = (origin[2] + t0 * direction[2] - j0) * perSize;
    // The bent ray's height from t0 on: y + (direction + 2 bend t0) (t - t0) + bend (t - t0)^2.
    const double y = origin[1] + t0 * direction[1] + bend * t0 * t0;
    const double du = direction[0] * perSize, dv = direction[2] * perSize;
    const double c0 = y - (h00 + a * s + b * r + c * s * r);
    if (c0 <= 0) return t0;
    const double c1 = direction[1] + 2 * bend * t0 - (a * du + b * dv + c * (s * dv + r * du));
    const double c2 = bend - c * du * dv;
    // The height above the patch, c0 + c1 t + c2 t^2, is positive at 0. Most cells are passed over:
    // without a division, it stays positive over the span where it is at its end and, if it falls
    // to a lowest point within the span, that point is clearly above the patch.
    const double limit = t1 - t0;
    const bool lowestWithin = c2 > 0 && c1 < 0 && -c1 <= 2 * c2 * limit * (1 + 1e-12);
    if (c0 + limit * (c1 + limit * c2) > 0 && c0 + limit * c1 > 0 &&
        !(lowestWithin && c1 * c1 >= 4 * c2 * c0 * (1 - 1e-12)))
        return -1;
    const double root = FirstRoot(c0, c1, c2, limit);
    return root < 0 ? -1 : t0 + root;
}

namespace {

// Where a ray at `origin` along one axis, moving by `direction` (`inverse` its reciprocal), leaves
// the span of `size` from `low`; never when it does not move along the axis.
double ExitAlong(double low, double size, double origin, double direction, double inverse)
{
    return direction > 0 ? (low + size - origin) * inverse : direction < 0 ? (low - origin) * inverse : Infinity;
}

// The ray in grid coordinates: u = column, v = row, with each cell's centre at a whole number; the
// direction per unit of world distance.
void ToGrid(const TVector3& origin, const TVector3& direction, const TGridView& view, double cellX, double cellZ,
            double o[3], double d[3])
{
    o[0] = (origin.X - view.WorldMinX) / cellX - 0.5;
    o[1] = origin.Y;
    o[2] = (origin.Z - view.WorldMinZ) / cellZ - 0.5;
    d[0] = direction.X / cellX;
    d[1] = direction.Y;
    d[2] = direction.Z / cellZ;
}

}  // namespace

bool THeightField::Clip(const double o[3], const double d[3], double maxDistance, double& tMin, double& tMax) const
{
    // The grid's edges.
    tMin = 0;
    tMax = maxDistance;
    const double low[2] = {-0.5, -0.5}, high[2] = {FView.Width - 0.5, FView.Depth - 0.5};
    for (int axis = 0; axis < 2; ++axis) {
        const int k = axis == 0 ? 0 : 2;
        if (d[k] == 0) {
            if (o[k] < low[axis] || o[k] > high[axis]) return false;
            continue;
        }
        double ta = (low[axis] - o[k]) / d[k], tb = (high[axis] - o[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        tMin = std::max(tMin, ta);
        tMax = std::min(tMax, tb);
    }
    // Below the highest ground.
    const double highest = Bound(int32_t(FLevels.size()) - 1, 0, 0);
    if (d[1] == 0) {
        if (o[1] > highest) return false;
    } else {
        const double t = (highest - o[1]) / d[1];
        if (d[1] > 0)
            tMax = std::min(tMax, t);
        else
            tMin = std::max(tMin, t);
    }
    return tMin <= tMax;
}

namespace {

// The quad of level 0 a ray is in at grid coordinate `position`; on an edge, the one it goes into.
int32_t QuadAt(double position, double direction)
{
    // The floor by truncation, which is cheaper than std::floor without SSE4.1: positions lie on
    // the grid, far within a 64-bit integer's range.
    const double shifted = position + 1;
    int64_t below = int64_t(shifted);
    if (double(below) > shifted) --below;
    return int32_t(double(below) == shifted && direction <= 0 ? below - 1 : below);
}

}  // namespace

void THeightField::Descend(int32_t& level, int32_t& cu, int32_t& cv, const double o[3], const double d[3], double t,
                           double reach, bool once, bool enteredU, bool enteredV) const
{
    // The quad the ray is in, kept inside the block against rounding: its ancestor at each level is
    // a shift away. Where the ray came in across the block's edge along an axis, it is the first
    // quad along it, which is what the clamp makes of the position there.
    const int32_t last = level;
    const int32_t lowU = cu << last, highU = std::min(((cu + 1) << last) - 1, FView.Width);
    const int32_t lowV = cv << last, highV = std::min(((cv + 1) << last) - 1, FView.Depth);
    const int32_t u = enteredU ? (d[0] > 0 ? lowU : highU) : std::clamp(QuadAt(o[0] + t * d[0], d[0]), lowU, highU);
    const int32_t v = enteredV ? (d[2] > 0 ? lowV : highV) : std::clamp(QuadAt(o[2] + t * d[2], d[2]), lowV, highV);
    const double y = o[1] + t * d[1];
    for (;;) {
        --level;
        cu = u >> level;
        cv = v >> level;
        if (level == 0 || once) return;
        if (y > Bound(level, cu, cv) || FLevelViews[size_t(level)].Width <= reach) return;
    }
}

bool THeightField::StepTo(int32_t& level, int32_t& cu, int32_t& cv, int32_t nu, int32_t nv, double height,
                          double reach) const
{
    // Up to the largest block whose edge the ray has just crossed: it starts fresh there. A block whose
    // ground rises to the ray's height where the ray enters it cannot be passed over whole, so unless
    // the ray may meet its coarse surface, climbing into it would only lead down again: the ray stays.
    const int32_t top = int32_t(FLevels.size()) - 1;
    while (level < top && ((nu >> 1) != (cu >> 1) || (nv >> 1) != (cv >> 1))) {
        const TLevelView& parents = FLevelViews[size_t(level) + 1];
        const int32_t pu = nu >> 1, pv = nv >> 1;
        const bool coarseEnough = parents.Width <= reach;
        if (!coarseEnough && pu >= 0 && pv >= 0 && pu < parents.Columns && pv < parents.Rows &&
            !(height > Bound(level + 1, pu, pv)))
            break;
        ++level;
        nu >>= 1;
        nv >>= 1;
        cu >>= 1;
        cv >>= 1;
    }
    cu = nu;
    cv = nv;
    const TLevelView& next = FLevelViews[size_t(level)];
    return cu >= 0 && cv >= 0 && cu < next.Columns && cv < next.Rows;
}

void THeightField::Start(int32_t& level, int32_t& cu, int32_t& cv, const double o[3], const double d[3], double t,
                         double spread) const
{
    const int32_t u = QuadAt(o[0] + t * d[0], d[0]), v = QuadAt(o[2] + t * d[2], d[2]);
    const double y = o[1] + t * d[1];
    // Every block round the ray's start whose ground reaches its height there, and which is wider
    // than its footprint, is one the ray could only descend through. Where a block is not one of
    // those, none of its children is: the highest level that is not is found by halving.
    const auto passable = [&](int32_t at) {
        return at == 0 || y > Bound(at, u >> at, v >> at) || FLevelViews[size_t(at)].Width <= t * spread;
    };
    if (!passable(level)) {
        int32_t low = 0, high = level;  // passable at low, not at high
        while (high - low > 1) {
            const int32_t middle = (low + high) / 2;
            (passable(middle) ? low : high) = middle;
        }
        level = low;
    }
    cu = u >> level;
    cv = v >> level;
}

inline double THeightField::MeetCell(int32_t level, int32_t column, int32_t row, const double o[3], const double d[3],
                                     double t0, double t1, double yLow, double bend) const
{
    // The corners hold the patch's highest point: a ray above them passes over it.
    double corners[4];
    Corners(level, column, row, corners);
    if (yLow > std::max(std::max(corners[0], corners[1]), std::max(corners[2], corners[3]))) return -1;
    return CastPatch(level, column, row, corners, o, d, t0, t1, bend);
}

// Flattened: the walk's steps, descents and patch tests are small and run millions of times a frame,
// and calls between them cost more than their work.
[[gnu::flatten]] THeightField::TContact THeightField::Traverse(const double o[3], const double d[3], double maxDistance,
                                                               double spread, double from, double bend) const
{
    TContact none;
    // A ray from infinity, or along a direction made of one, has no cell to start in.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(o[k]) || !std::isfinite(d[k])) return none;
    double tMin = 0, tMax = 0;
    if (!Clip(o, d, maxDistance, tMin, tMax)) return none;
    tMin = std::max(tMin, from);
    if (tMin > tMax) return none;
    const int32_t top = int32_t(FLevels.size()) - 1;

    const int stepU = d[0] > 0 ? 1 : -1, stepV = d[2] > 0 ? 1 : -1;
    // The edge a ray leaves a block of `level` by: block k's far edge (k + 1) * 2^level - 1 where the
    // ray moves up the axis, its near one k * 2^level - 1 where it moves down; a whole number, so
    // that the distance to it is the same from every block that shares it.
    const int64_t farU = d[0] > 0 ? 1 : 0, farV = d[2] > 0 ? 1 : 0;
    const bool movesU = d[0] != 0, movesV = d[2] != 0;
    // Reciprocals once, so that each step multiplies instead of dividing.
    const double inverseU = movesU ? 1 / d[0] : 0, inverseV = movesV ? 1 / d[2] : 0;
    // The ray's lowest point over a span is at its end when it falls, else at its start.
    const bool falling = d[1] < 0;
    int32_t level = top;
    int32_t cu = 0, cv = 0;
    double t = tMin;
    Start(level, cu, cv, o, d, t, spread);
    // Whether the ray came into the block across its edge along each axis (not at its start).
    bool enteredU = false, enteredV = false;
    // The block's exit edges and the distances to them. A step along an axis within a level moves
    // that edge by a block and leaves the other axis's as it was, as in a line's walk through a
    // grid; the edges are whole numbers, so the distances come out the same as from the block's
    // index.
    double edgeU = 0, edgeV = 0, strideU = 0, strideV = 0, tOutU = Infinity, tOutV = Infinity;
    const auto exits = [&] {
        const double size = double(int64_t(1) << level);
        strideU = stepU * size;
        strideV = stepV * size;
        edgeU = double(((int64_t(cu) + farU) << level) - 1);
        edgeV = double(((int64_t(cv) + farV) << level) - 1);
        tOutU = movesU ? (edgeU - o[0]) * inverseU : Infinity;
        tOutV = movesV ? (edgeV - o[2]) * inverseV : Infinity;
    };
    exits();
    for (;;) {
        const double tOut = std::max(t, std::min(std::min(tOutU, tOutV), tMax));
        const double yLow = o[1] + (falling ? tOut : t) * d[1];
        // A cell no wider than the ray's footprint there is as fine as the ray can tell apart.
        const double reach = t * spread;
        const bool fineEnough = level == 0 || FLevelViews[size_t(level)].Width <= reach;
        if (fineEnough) {
            const double contact = MeetCell(level, cu, cv, o, d, t, tOut, yLow, bend);
            if (contact >= 0) return {contact, level, cu, cv};
        } else if (!(yLow > Bound(level, cu, cv))) {
            // Down through every child whose ground reaches the ray's height where it is: the ray
            // could not pass over it whole, so the step would only come down again.
            Descend(level, cu, cv, o, d, t, reach, false, enteredU, enteredV);
            exits();
            continue;
        }
        if (tOut >= tMax) return none;
        // On to the neighbour the ray enters.
        t = tOut;
        const bool alongU = tOutU <= tOutV, alongV = tOutV <= tOutU;
        const int32_t nu = alongU ? cu + stepU : cu, nv = alongV ? cv + stepV : cv;
        enteredU = alongU;
        enteredV = alongV;
        if (((nu ^ cu) | (nv ^ cv)) >> 1 != 0) {
            // Into another parent: StepTo climbs where it may. The edge crossed along an axis is
            // one of the block's own only up to the level where both sides share a parent.
            const int32_t below = level, fromU = cu, fromV = cv;
            if (!StepTo(level, cu, cv, nu, nv, o[1] + t * d[1], t * spread)) return none;
            const int32_t climbed = level - below;
            enteredU = alongU && (fromU >> climbed) != (nu >> climbed);
            enteredV = alongV && (fromV >> climbed) != (nv >> climbed);
            exits();
            continue;
        }
        const TLevelView& view = FLevelViews[size_t(level)];
        if (alongU) {
            cu = nu;
            edgeU += strideU;
            tOutU = (edgeU - o[0]) * inverseU;
        }
        if (alongV) {
            cv = nv;
            edgeV += strideV;
            tOutV = (edgeV - o[2]) * inverseV;
        }
        if (uint32_t(cu) >= uint32_t(view.Columns) || uint32_t(cv) >= uint32_t(view.Rows)) return none;
    }
}

void THeightField::PostSlope(int32_t column, int32_t row, double& slopeU, double& slopeV) const
{
    column = std::clamp(column, 0, FView.Width - 1);
    row = std::clamp(row, 0, FView.Depth - 1);
    const int32_t west = std::max(column - 1, 0), east = std::min(column + 1, FView.Width - 1);
    const int32_t north = std::max(row - 1, 0), south = std::min(row + 1, FView.Depth - 1);
    slopeU = east > west ? (Height(east, row) - Height(west, row)) / double(east - west) : 0.0;
    slopeV = south > north ? (Height(column, south) - Height(column, north)) / double(south - north) : 0.0;
}

void THeightField::MeanSlope(int32_t level, int32_t k, int32_t l, double& slopeU, double& slopeV) const
{
    // Posts k * size - 1 outside the grid hold the rim's filtered values: one-sided there.
    const int32_t size = int32_t(1) << level;
    const int32_t first = 1, lastU = FView.Width / size, lastV = FView.Depth / size;
    const int32_t west = std::max(k - 1, first), east = std::min(k + 1, lastU);
    const int32_t north = std::max(l - 1, first), south = std::min(l + 1, lastV);
    const int32_t at = std::clamp(k, first, lastU), down = std::clamp(l, first, lastV);
    slopeU = east > west ? (Post(level, east, down) - Post(level, west, down)) / double((east - west) * size) : 0.0;
    slopeV = south > north ? (Post(level, at, south) - Post(level, at, north)) / double((south - north) * size) : 0.0;
}

TVector3 THeightField::UnitNormal(double slopeU, double slopeV) const
{
    // Multiplications by reciprocals rather than five divisions.
    const TVector3 normal{-slopeU * FColumnsPerUnit, 1.0, -slopeV * FRowsPerUnit};
    const double scale = 1 / std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
    return {normal.X * scale, normal.Y * scale, normal.Z * scale};
}

[[gnu::flatten]] TGroundHit THeightField::Cast(const TVector3& origin, const TVector3& direction, double maxDistance,
                                               double spread, double from, double bend) const
{
    double o[3], d[3];
    ToGrid(origin, direction, FView, FCellX, FCellZ, o, d);
    return HitAt(o, d, Traverse(o, d, maxDistance, Reach(spread, direction.Y), from, bend));
}

[[gnu::flatten]] TGroundHit THeightField::CastByQuads(const TVector3& origin, const TVector3& direction,
                                                      double maxDistance, double spread, double from, double later,
                                                      double bend) const
{
    const double reach = Reach(spread, direction.Y);
    double o[3], d[3];
    ToGrid(origin, direction, FView, FCellX, FCellZ, o, d);
    double resume = -1;
    if (const std::optional<TContact> contact = CellWalk(o, d, maxDistance, reach, from, later, bend, resume))
        return HitAt(o, d, *contact);
    if (resume > from) {
        // Where the quads ran out the walk goes on by blocks, from a line it crossed, as the walk from
        // `from` would; taken when what it meets is still within the grid's cells' range.
        const TContact contact = Traverse(o, d, maxDistance, reach, resume, bend);
        if (contact.Distance >= 0 && contact.Level == 0 && contact.Distance * reach < 2 * FCellSize)
            return HitAt(o, d, contact);
    }
    return HitAt(o, d, Traverse(o, d, maxDistance, reach, from, bend));
}

std::optional<THeightField::TContact> THeightField::CellWalk(const double o[3], const double d[3], double maxDistance,
                                                             double reach, double from, double later, double bend,
                                                             double& resume) const
{
    // While a ray's footprint is narrower than two cells, the walk meets only the grid's own cells,
    // and which one it meets first is the ray's to say, not its start's: walks from any two starts
    // before it pass over the same ground and enter the cell by the same line, at the same distance to
    // the bit, (line - origin) * (1 / direction), whatever the size of the block they leave by it,
    // as long as neither starts inside it. So from where the ray enters the quad it is in at `later`,
    // quad by quad, the walk ends as the walk from `from` would, up to where the ray grows wider.
    // Narrower than two cells at t, as the walk reckons it: then also at every point before t.
    const auto fine = [&](double t) { return t * reach < 2 * FCellSize; };
    if (!fine(from)) return std::nullopt;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(o[k]) || !std::isfinite(d[k])) return std::nullopt;
    double tMin = 0, tMax = 0;
    if (!Clip(o, d, maxDistance, tMin, tMax)) return TContact{};
    double t = std::max(tMin, from);  // where the walk from `from` starts
    if (!fine(t) || !(t <= tMax) || !(later < tMax)) return std::nullopt;
    const double inverseU = d[0] != 0 ? 1 / d[0] : 0, inverseV = d[2] != 0 ? 1 / d[2] : 0;
    int32_t cu = QuadAt(o[0] + later * d[0], d[0]), cv = QuadAt(o[2] + later * d[2], d[2]);
    double entry = -Infinity;
    if (d[0] != 0) entry = std::max(entry, ((d[0] > 0 ? double(cu - 1) : double(cu)) - o[0]) * inverseU);
    if (d[2] != 0) entry = std::max(entry, ((d[2] > 0 ? double(cv - 1) : double(cv)) - o[2]) * inverseV);
    if (entry > t) {
        t = entry;
    } else {
        // The quad the walk from `from` starts in, from where it starts.
        cu = QuadAt(o[0] + t * d[0], d[0]);
        cv = QuadAt(o[2] + t * d[2], d[2]);
    }
    const int stepU = d[0] > 0 ? 1 : -1, stepV = d[2] > 0 ? 1 : -1;
    // Each quad's exits as the walk reckons them; a step along one axis leaves the other's as it was.
    double tOutU = ExitAlong(cu - 1.0, 1, o[0], d[0], inverseU);
    double tOutV = ExitAlong(cv - 1.0, 1, o[2], d[2], inverseV);
    double y = o[1] + t * d[1];
    for (int quads = 0; quads < CellWalkQuads; ++quads) {
        if (cu < 0 || cv < 0 || cu > FView.Width || cv > FView.Depth) return TContact{};  // off the grid
        const double tOut = std::max(t, std::min(std::min(tOutU, tOutV), tMax));
        const double yOut = o[1] + tOut * d[1];
        const double yLow = std::min(y, yOut);
        const double contact = MeetCell(0, cu, cv, o, d, t, tOut, yLow, bend);
        if (contact >= 0) return fine(contact) ? std::optional(TContact{contact, 0, cu, cv}) : std::nullopt;
        if (tOut >= tMax) return fine(tMax) ? std::optional(TContact{}) : std::nullopt;
        if (!fine(tOut)) return std::nullopt;
        t = tOut;
        y = yOut;
        const bool alongU = tOutU <= tOutV, alongV = tOutV <= tOutU;
        if (alongU) tOutU = ExitAlong(double(cu += stepU) - 1.0, 1, o[0], d[0], inverseU);
        if (alongV) tOutV = ExitAlong(double(cv += stepV) - 1.0, 1, o[2], d[2], inverseV);
    }
    resume = t;
    return std::nullopt;
}

TGroundHit THeightField::HitAt(const double o[3], const double d[3], const TContact& contact) const
{
    if (contact.Distance < 0) return {};

    // Height and slope of the patch met, so that shading is as smooth as the surface the ray saw.
    TGroundHit hit;
    hit.Hit = true;
    hit.Distance = contact.Distance;
    const int32_t size = int32_t(1) << contact.Level;
    const int32_t i0 = contact.Column * size - 1, j0 = contact.Row * size - 1;
    const double perSize = FLevelViews[size_t(contact.Level)].PerSize;
    const double s = std::clamp((o[0] + contact.Distance * d[0] - i0) * perSize, 0.0, 1.0);
    const double r = std::clamp((o[2] + contact.Distance * d[2] - j0) * perSize, 0.0, 1.0);
    // The patch's corners: the grid's posts, or a coarser level's filtered ones, from which its
    // shading comes too, so that the ground seen is one surface at one level.
    double corners[4];
    Corners(contact.Level, contact.Column, contact.Row, corners);
    const double h00 = corners[0], h10 = corners[1], h01 = corners[2], h11 = corners[3];
    hit.Elevation = (h00 * (1 - s) + h10 * s) * (1 - r) + (h01 * (1 - s) + h11 * s) * r;
    const double slopeU = ((h10 - h00) * (1 - r) + (h11 - h01) * r) * perSize;
    const double slopeV = ((h01 - h00) * (1 - s) + (h11 - h10) * s) * perSize;
    hit.FacetNormal = {-slopeU * FColumnsPerUnit, 1.0, -slopeV * FRowsPerUnit};
    if (contact.Level > 0) hit.FilteredWidth = double(size) * FCellSize;

    double u[4], v[4];
    const int32_t k = contact.Column, l = contact.Row;
    if (contact.Level > 0 && k >= 2 && l >= 2 && k + 2 <= FView.Width / size && l + 2 <= FView.Depth / size) {
        // Inside the rim every post has both neighbours in the lattice: central differences without
        // the clamps, over twice the posts' spacing (a power of two, so that multiplying by its
        // reciprocal is dividing).
        const TLevelView& view = FLevelViews[size_t(contact.Level)];
        const double perSpan = 0.5 * view.PerSize;
        const auto post = [&](int32_t column, int32_t row) {
            return view.Mean[TiledIndex(view.MeanTilesAcross, column, row)];
        };
        for (int n = 0; n < 4; ++n) {
            const int32_t at = k + (n & 1), down = l + (n >> 1);
            u[n] = (post(at + 1, down) - post(at - 1, down)) * perSpan;
            v[n] = (post(at, down + 1) - post(at, down - 1)) * perSpan;
        }
    } else if (contact.Level > 0) {
        MeanSlope(contact.Level, k, l, u[0], v[0]);
        MeanSlope(contact.Level, k + 1, l, u[1], v[1]);
        MeanSlope(contact.Level, k, l + 1, u[2], v[2]);
        MeanSlope(contact.Level, k + 1, l + 1, u[3], v[3]);
    } else if (i0 >= 1 && j0 >= 1 && i0 + 2 < FView.Width && j0 + 2 < FView.Depth) {
        // Inside the rim every post has both neighbours: the differences without the clamps.
        const float* post = FView.Heights + size_t(j0) * size_t(FView.Width) + size_t(i0);
        const ptrdiff_t down = FView.Width;
        const float* at[4] = {post, post + 1, post + down, post + down + 1};
        for (int n = 0; n < 4; ++n) {
            u[n] = (at[n][1] - at[n][-1]) * 0.5;
            v[n] = (at[n][down] - at[n][-down]) * 0.5;
        }
    } else {
        PostSlope(i0, j0, u[0], v[0]);
        PostSlope(i0 + 1, j0, u[1], v[1]);
        PostSlope(i0, j0 + 1, u[2], v[2]);
        PostSlope(i0 + 1, j0 + 1, u[3], v[3]);
    }
    const double w[4] = {(1 - s) * (1 - r), s * (1 - r), (1 - s) * r, s * r};
    hit.SmoothNormal = UnitNormal(w[0] * u[0] + w[1] * u[1] + w[2] * u[2] + w[3] * u[3],
                                  w[0] * v[0] + w[1] * v[1] + w[2] * v[2] + w[3] * v[3]);
    return hit;
}

TVector3 TGroundHit::Normal() const
{
    const TVector3& n = FacetNormal;
    const double scale = 1 / std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
    return {n.X * scale, n.Y * scale, n.Z * scale};
}

float THeightField::NeighbourhoodMaximum(int32_t level, int32_t cu, int32_t cv) const
{
    const TLevel& cells = FLevels[size_t(level)];
    float highest = -std::numeric_limits<float>::infinity();
    for (int32_t row = std::max(cv - 1, 0); row <= std::min(cv + 1, cells.Rows - 1); ++row)
        for (int32_t column = std::max(cu - 1, 0); column <= std::min(cu + 1, cells.Columns - 1); ++column)
            highest = std::max(highest, Bound(level, column, row));
    return highest;
}

[[gnu::flatten]] double THeightField::ConeClearance(const TVector3& origin, const TVector3& axis, double halfAngle,
                                                    double spread, double from) const
{
    double o[3], d[3];
    ToGrid(origin, axis, FView, FCellX, FCellZ, o, d);
    if (!(o[0] >= -0.5 && o[0] <= FView.Width - 0.5 && o[2] >= -0.5 && o[2] <= FView.Depth - 0.5)) return 0;
    if (!(halfAngle >= 0) || !std::isfinite(halfAngle)) return 0;
    if (!std::isfinite(o[1]) || !std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) return 0;
    const int32_t top = int32_t(FLevels.size()) - 1;
    if (!(from > 0)) return ConeWalk(o, d, halfAngle, spread, top, 0, 0, 0, false);
    if (!std::isfinite(from) || !CastPastGoesFurther(from, spread)) return from;
    // Where the wider cone stopped, in the smallest block that holds this one's ball there twice
    // over, so that it may go some way before it grows too wide.
    const int32_t u = QuadAt(o[0] + from * d[0], d[0]), v = QuadAt(o[2] + from * d[2], d[2]);
    if (u < 0 || v < 0 || u > FView.Width || v > FView.Depth) return from;
    int32_t level = 0;
    while (level < top && double(int64_t(1) << level) * FCellSize < 2 * from * halfAngle) ++level;
    return ConeWalk(o, d, halfAngle, spread, level, u >> level, v >> level, from, true);
}

float THeightField::SweptMaximum(int32_t level, int32_t cu, int32_t cv, const double o[3], const double d[3], double t0,
                                 double t1, double radius) const
{
    // The box round the axis's stretch, widened by the ball's radius in grid units (and a margin
    // against rounding), in blocks of the level: at most one more on each side, as the ball is no
    // wider than a block.
    const TLevel& cells = FLevels[size_t(level)];
    const double size = double(int64_t(1) << level);
    const double across = radius / FCellSize + 1e-7 * size;
    const auto range = [&](int k, int32_t at, int32_t count, int32_t& first, int32_t& last) {
        const double a = o[k] + t0 * d[k], b = o[k] + t1 * d[k];
        const double low = at * size - 1, high = low + size;
        first = std::max(std::min(a, b) - across < low ? at - 1 : at, 0);
        last = std::min(std::max(a, b) + across >= high ? at + 1 : at, count - 1);
    };
    int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    range(0, cu, cells.Columns, firstColumn, lastColumn);
    range(2, cv, cells.Rows, firstRow, lastRow);
    float highest = -std::numeric_limits<float>::infinity();
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
            highest = std::max(highest, Bound(level, column, row));
    return highest;
}

double THeightField::ConeWalk(const double o[3], const double d[3], double halfAngle, double spread, int32_t level,
                              int32_t cu, int32_t cv, double t, bool swept) const
{
    // A point at distance t along a ray of the cone lies within t * halfAngle of the axis's point at
    // t, so the cone is clear of a block's ground where a ball of that radius round the axis is: the
    // block's eight neighbours hold the ball's sideways reach while it is no wider than a block.
    const double angle = halfAngle * (1 + 1e-9) + 1e-12;
    // A block's bound holds the filtered surfaces of its level and the finer ones, which are what
    // rays meet while their footprints are narrower than two of its cells: from there on, a ray as
    // wide as `spread` may meet a coarser surface, which can rise above the bound. Rays within the
    // cone rise no more steeply than its axis and its half-angle; those that fall fall no less.
    const double rising = d[1] + halfAngle;
    const double stretched = rising > 0 ? 2 * spread * MaxStretch : Reach(spread, rising);
    const int stepU = d[0] > 0 ? 1 : -1, stepV = d[2] > 0 ? 1 : -1;
    const double inverseU = d[0] != 0 ? 1 / d[0] : 0, inverseV = d[2] != 0 ? 1 / d[2] : 0;
    for (;;) {
        const double size = double(int64_t(1) << level);
        const double uLow = cu * size - 1, vLow = cv * size - 1;
        const double tOutU = ExitAlong(uLow, size, o[0], d[0], inverseU);
        const double tOutV = ExitAlong(vLow, size, o[2], d[2], inverseV);
        const double tOut = std::max(t, std::min(tOutU, tOutV));
        const double radius = tOut * angle;
        if (!(tOut * stretched < 2 * size * FCellSize) || !(radius <= size * FCellSize)) return t;
        const double yLow = std::min(o[1] + t * d[1], o[1] + tOut * d[1]) - radius;
        if (!(yLow >
              (swept ? SweptMaximum(level, cu, cv, o, d, t, tOut, radius) : NeighbourhoodMaximum(level, cu, cv)))) {
            if (level == 0) return t;
            Descend(level, cu, cv, o, d, t, 0, true);
            continue;
        }
        t = tOut;
        if (!StepTo(level, cu, cv, tOutU <= tOutV ? cu + stepU : cu, tOutV <= tOutU ? cv + stepV : cv,
                    o[1] + t * d[1] - radius, 0))
            return t;
    }
}

double THeightField::ConeClearance(const TVector3& origin, const TVector3 (&corners)[4], double spread,
                                   double from) const
{
    if (from > 0 && !CastPastGoesFurther(from, spread)) return from;
    TVector3 axis;
    for (const TVector3& corner : corners) axis = {axis.X + corner.X, axis.Y + corner.Y, axis.Z + corner.Z};
    const double length = std::sqrt(axis.X * axis.X + axis.Y * axis.Y + axis.Z * axis.Z);
    axis = {axis.X / length, axis.Y / length, axis.Z / length};
    double halfAngle = 0;
    for (const TVector3& corner : corners) {
        const double cosine = axis.X * corner.X + axis.Y * corner.Y + axis.Z * corner.Z;
        halfAngle = std::max(halfAngle, std::acos(std::clamp(cosine, -1.0, 1.0)));
    }
    return ConeClearance(origin, axis, halfAngle, spread, from);
}
