// The sky's occlusion map against the horizons found by walking every post ahead, and the open sky of
// a plane however steep.
#include "render/sky_occlusion.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Whole-post steps, so a walk lands on posts and needs no interpolation. They go once round the
// compass but not at even angles: 0, 26.6, 45, 63.4, 90 degrees and so on.
constexpr int Directions[16][2] = {{1, 0},  {2, 1},   {1, 1},   {1, 2},   {0, 1},  {-1, 2}, {-1, 1}, {-2, 1},
                                   {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1}};

struct TGrid {
    int Columns, Rows;
    double Cell;
    std::vector<float> Heights;
    float At(int column, int row) const { return Heights[size_t(row) * Columns + column]; }
    bool Inside(int column, int row) const { return column >= 0 && row >= 0 && column < Columns && row < Rows; }
    // The view is handed a pointer into Heights, so fill Heights first and keep the grid alive and
    // unresized while the view is in use.
    TGridView View() const { return {Columns, Rows, Heights.data(), 0, Columns * Cell, 0, Rows * Cell, -1000, 1000}; }
};

// The open share at a post by walking every post ahead in each direction.
double WalkedOpenness(const TGrid& grid, int column, int row)
{
    double sum = 0;
    for (const auto& direction : Directions) {
        const int du = direction[0], dv = direction[1];
        const double step = std::hypot(du * grid.Cell, dv * grid.Cell), here = grid.At(column, row);
        // Stays minus infinity when no post lies ahead; its arctangent is then -90 degrees, below
        // any slope, and the direction counts as fully open.
        double horizon = -INFINITY;
        for (int k = 1; grid.Inside(column + k * du, row + k * dv); ++k)
            horizon = std::max(horizon, (grid.At(column + k * du, row + k * dv) - here) / (k * step));
        const bool ahead = grid.Inside(column + du, row + dv), behind = grid.Inside(column - du, row - dv);
        const double front = ahead ? grid.At(column + du, row + dv) : here;
        const double back = behind ? grid.At(column - du, row - dv) : here;
        // Central difference over two steps, one-sided over one step at the rim. At a corner a
        // diagonal can have neither neighbour, and the ground is then taken as level.
        const double slope = (ahead || behind) ? (front - back) / ((int(ahead) + int(behind)) * step) : 0;
        // The horizon is measured from the ground's own tilt, not from the level, so a plane hides
        // none of its own sky.
        const double angle = std::atan(horizon) - std::atan(slope);
        // On level ground a horizon 45 degrees up leaves cos squared = 0.5 of that direction; a
        // horizon at or below the slope leaves all of it.
        sum += angle > 0 ? std::cos(angle) * std::cos(angle) : 1;
    }
    return sum / 16;
}

}  // namespace

TEST(SkyOcclusion, AgreesWithHorizonsWalkedPostByPost)
{
    // Rolling hills with a ridge and a pit, large enough for the lines to be shared among threads.
    TGrid grid{820, 700, 5, {}};
    grid.Heights.resize(size_t(grid.Columns) * grid.Rows);
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column)
            grid.Heights[size_t(row) * grid.Columns + column] = float(
                200 * std::sin(column * 0.021) * std::cos(row * 0.017) + 40 * std::sin(column * 0.13 + row * 0.09) +
                300 * std::exp(-std::pow((column - 400) / 30.0, 2)) - 250 * std::exp(-std::pow((row - 350) / 25.0, 2)));
    const TGridView view = grid.View();
    const TSkyOcclusion occlusion(TGround(view), true);
    // Starts at 1, the most a post can have. The loops below compare 80 posts, 8 rows by 10
    // columns, as walking every post would be slow.
    double lowest = 1;
    for (int row = 3; row < grid.Rows; row += 97)
        for (int column = 5; column < grid.Columns; column += 83) {
            const double expected = WalkedOpenness(grid, column, row);
            lowest = std::min(lowest, expected);
            // Posts sit at cell centres: column 5, row 3 is x = 27.5, z = 17.5.
            EXPECT_NEAR(occlusion.Openness((column + 0.5) * grid.Cell, (row + 0.5) * grid.Cell), expected, 2e-4)
                << column << " " << row;
        }
    EXPECT_LT(lowest, 0.9) << "the fixture has hidden sky to find";
}

TEST(SkyOcclusion, APlaneSeesItsWholeSkyAndNoneIsHiddenWithoutOcclusion)
{
    TGrid grid{60, 50, 10, {}};
    grid.Heights.resize(size_t(grid.Columns) * grid.Rows);
    for (int row = 0; row < grid.Rows; ++row)
        for (int column = 0; column < grid.Columns; ++column)
            grid.Heights[size_t(row) * grid.Columns + column] = float(25.0 * column - 8.0 * row);  // 68 degrees
    const TGridView view = grid.View();
    const TSkyOcclusion occlusion(TGround(view), true), none(TGround(view), false);
    for (const double x : {5.0, 301.0, 595.0})
        for (const double z : {5.0, 250.0, 495.0}) {
            // 5, 495 and 595 are rim posts, where slopes are one-sided; 301 and 250 fall between
            // posts.
            EXPECT_NEAR(occlusion.Openness(x, z), 1, 1e-3) << x << " " << z;
            EXPECT_EQ(none.Openness(x, z), 1);
        }
    EXPECT_EQ(none.Bytes(), 0u);
}
