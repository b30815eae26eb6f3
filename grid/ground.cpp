/*
 * Turns world coordinates into ground heights on a grid of cell-centre elevations. Each axis is
 * first mapped to a fractional cell position, which Contains merely tests and HeightAt uses to
 * blend the surrounding centres. ColumnCentreX and RowCentreZ go the other way, from cell index to
 * world, and take the index unclamped.
 */
#include "grid/ground.h"

#include <algorithm>
#include <cmath>

TGround::TGround(const TGridView& grid) : FGrid(grid) {}

std::optional<double> TGround::CellPosition(double world, double minEdge, double maxEdge, int32_t cells)
{
    const double span = maxEdge - minEdge;
    // Written as a negation like the range test below: a NaN edge passes here but makes position
    // NaN, which that test then rejects.
    if (!(span != 0.0) || !std::isfinite(world)) return std::nullopt;
    // With edges 100 and 200 and 10 cells, world 125 gives 2.5, the centre of cell 2.
    const double position = (world - minEdge) / span * cells;
    if (!(position >= 0.0 && position <= cells)) return std::nullopt;
    return position;
}

bool TGround::Contains(double x, double z) const
{
    if (FGrid.Width <= 0 || FGrid.Depth <= 0 || FGrid.Heights == nullptr) return false;
    return CellPosition(x, FGrid.WorldMinX, FGrid.WorldMaxX, FGrid.Width) &&
           CellPosition(z, FGrid.WorldMinZ, FGrid.WorldMaxZ, FGrid.Depth);
}

std::optional<double> TGround::HeightAt(double x, double z) const
{
    if (FGrid.Width <= 0 || FGrid.Depth <= 0 || FGrid.Heights == nullptr) return std::nullopt;
    const auto u = CellPosition(x, FGrid.WorldMinX, FGrid.WorldMaxX, FGrid.Width);
    const auto v = CellPosition(z, FGrid.WorldMinZ, FGrid.WorldMaxZ, FGrid.Depth);
    if (!u || !v) return std::nullopt;

    // In centre coordinates (0 at the first centre), clamped to the hull of the centres.
    const double cu = std::clamp(*u - 0.5, 0.0, static_cast<double>(FGrid.Width - 1));
    const double cv = std::clamp(*v - 0.5, 0.0, static_cast<double>(FGrid.Depth - 1));
    const auto i0 = static_cast<int32_t>(std::min(std::floor(cu), static_cast<double>(FGrid.Width - 1)));
    const auto j0 = static_cast<int32_t>(std::min(std::floor(cv), static_cast<double>(FGrid.Depth - 1)));
    // At the last column i1 equals i0, so the blend stays inside the row.
    const int32_t i1 = std::min(i0 + 1, FGrid.Width - 1);
    const int32_t j1 = std::min(j0 + 1, FGrid.Depth - 1);
    const double fu = cu - i0;
    const double fv = cv - j0;

    const auto at = [this](int32_t i, int32_t j) {
        return static_cast<double>(FGrid.Heights[static_cast<int64_t>(j) * FGrid.Width + i]);
    };
    const double north = at(i0, j0) + (at(i1, j0) - at(i0, j0)) * fu;
    const double south = at(i0, j1) + (at(i1, j1) - at(i0, j1)) * fu;
    const double height = north + (south - north) * fv;
    // A NaN neighbour spoils the result even at weight 0, since 0 * NaN is NaN.
    if (!std::isfinite(height)) return std::nullopt;
    return height;
}

double TGround::ColumnCentreX(int32_t column) const
{
    return FGrid.WorldMinX + (column + 0.5) * (FGrid.WorldMaxX - FGrid.WorldMinX) / FGrid.Width;
}

double TGround::RowCentreZ(int32_t row) const
{
    return FGrid.WorldMinZ + (row + 0.5) * (FGrid.WorldMaxZ - FGrid.WorldMinZ) / FGrid.Depth;
}
