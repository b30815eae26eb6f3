#include "grid/plan_mapping.h"

#include <cmath>
#include <limits>

#include "util/rounding.h"

TPlanMapping::TPlanMapping(const TGridView& grid) : TPlanMapping(grid, PlanSizeOf(grid.Width, grid.Depth)) {}

TPlanMapping::TPlanMapping(const TGridView& grid, TPlanSize size) : FGrid(grid), FSize(size) {}

void TPlanMapping::SetPlanSize(int width, int height)
{
    FSize = {width, height};
}

namespace {
// Round((p / size) * cells), or nothing when the result is not a finite integer within int32
// (an empty plan view, a NaN or a huge position from a loaded script).
bool CellCoordinate(double p, int size, int32_t cells, int64_t& out)
{
    const double value = RoundHalfEven((p / size) * cells);
    if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int64_t>(value);
    return true;
}
}  // namespace

TGridCell TPlanMapping::PlanToCell(double px, double pz) const
{
    TGridCell cell{0, 0, 0, false};
    if (!CellCoordinate(px, FSize.Width, FGrid.Width, cell.Column)) return cell;
    if (!CellCoordinate(pz, FSize.Height, FGrid.Depth, cell.Row)) return cell;
    // 64-bit so that cells far outside the grid cannot wrap around into it.
    cell.Index = cell.Row * FGrid.Width + cell.Column;
    cell.Representable = true;
    return cell;
}

TWorldXZ TPlanMapping::PlanToWorld(double px, double pz) const
{
    const TGridView& t = FGrid;
    return {(px / FSize.Width) * (t.WorldMaxX - t.WorldMinX) + t.WorldMinX,
            (pz / FSize.Height) * (t.WorldMaxZ - t.WorldMinZ) + t.WorldMinZ};
}

TPlanXZ TPlanMapping::WorldToPlan(double x, double z) const
{
    const TGridView& t = FGrid;
    return {(x - t.WorldMinX) / (t.WorldMaxX - t.WorldMinX) * FSize.Width,
            (z - t.WorldMinZ) / (t.WorldMaxZ - t.WorldMinZ) * FSize.Height};
}

double TPlanMapping::HeightUnder(double px, double pz) const
{
    // A grid with no rows or no columns has no cell at all (two negative sizes would otherwise
    // multiply into a positive count).
    if (FGrid.Heights == nullptr || FGrid.Width <= 0 || FGrid.Depth <= 0) return 0.0;
    const TGridCell cell = PlanToCell(px, pz);
    const int64_t count = static_cast<int64_t>(FGrid.Width) * FGrid.Depth;
    if (!cell.Representable || cell.Index < 0 || cell.Index >= count) return 0.0;
    // A cell that holds no number (a void of the host's raster, an infinity) has no elevation either:
    // it would carry into the point heights, the frames and the script, which could not be read back.
    const float elevation = FGrid.Heights[cell.Index];
    return std::isfinite(elevation) ? elevation : 0.0;
}
