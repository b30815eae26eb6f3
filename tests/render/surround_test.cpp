// The land around the grid: ground, not sky, where a surround rises above the horizon beyond the
// grid's edge; the grid's own ground wherever it exists, even where the surround stands higher; and
// without a surround, ground that fades into the sky at the grid's edge.
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include "render/frame_renderer.h"

namespace {

constexpr int Width = 160, Height = 90;
constexpr double Fov = 60;

// A plain at 100 m over X and Z 0 .. 1000 in 5 m cells.
struct TPlain {
    static constexpr int Cells = 200;
    std::vector<float> Heights = std::vector<float>(size_t(Cells) * Cells, 100.0f);
    TGridView View{Cells, Cells, Heights.data(), 0, 1000, 0, 1000, 100, 100};
};

// 50 m cells over X and Z -2000 .. 3000: the plain at 100 m, a ridge of 400 m north of the grid
// (Z -1600 .. -1200) between X 200 and 800 only, and 300 m under the grid's footprint, higher than
// the grid's own ground there.
struct TSurround {
    static constexpr int Cells = 100;
    std::vector<float> Heights;
    TGridView View;
    TSurround()
    {
        for (int row = 0; row < Cells; ++row)
            for (int column = 0; column < Cells; ++column) {
                const double x = -2000 + (column + 0.5) * 50, z = -2000 + (row + 0.5) * 50;
                float height = 100;
                if (z > -1600 && z < -1200 && x > 200 && x < 800) height = 400;
                if (x > 50 && x < 950 && z > 50 && z < 950) height = 300;
                Heights.push_back(height);
            }
        View = {Cells, Cells, Heights.data(), -2000, 3000, -2000, 3000, 100, 400};
    }
};

// The depth of each pixel of a level view north from over the grid's south part.
std::vector<uint16_t> Depths(const TGridView& plain, const TGridView* around)
{
    const THeightField field(plain);
    std::unique_ptr<THeightField> surround = around ? std::make_unique<THeightField>(*around) : nullptr;
    TRenderSettings settings;
    settings.Samples = 1;
    settings.Shadows = false;
    settings.Surround = surround.get();
    const TFrameRenderer renderer(field, settings);
    TWorkerPool pool;
    TFrameImage image;
    renderer.Render(TPinholeCamera({500, 130, 900}, {500, 130, -1000}, Fov, Width, Height), true, pool, image);
    return image.Depth;
}

TEST(Surround, GroundBeyondTheGridWhereTheSurroundRisesAboveTheHorizon)
{
    const TPlain plain;
    const TSurround surround;
    const std::vector<uint16_t> alone = Depths(plain.View, nullptr);
    const std::vector<uint16_t> with = Depths(plain.View, &surround.View);
    // 4 degrees above the horizon: the ridge (8 degrees high from here) in the middle columns.
    const double focal = (Width * 0.5) / std::tan(Fov * std::numbers::pi / 360);
    const int row = int(Height / 2 - std::tan(4 * std::numbers::pi / 180) * focal);
    const int ridgeHalf = int(std::tan(std::atan(250.0 / 2200)) * focal);
    for (int column = 0; column < Width; ++column) {
        const size_t pixel = size_t(row) * Width + column;
        EXPECT_EQ(alone[pixel], 0) << "sky above the grid's edge without a surround, column " << column;
        if (std::abs(column - Width / 2) < ridgeHalf) {
            EXPECT_GT(with[pixel], 2000) << "the ridge beyond the grid, column " << column;
        } else if (std::abs(column - Width / 2) > ridgeHalf + 6) {
            EXPECT_EQ(with[pixel], 0) << "sky beside the ridge, column " << column;
        }
    }
    // Below the edge of the grid the grid's own plain, not the surround's higher ground under it.
    const int down = Height - 5;
    for (int column = 0; column < Width; column += 7) {
        const size_t pixel = size_t(down) * Width + column;
        EXPECT_GT(alone[pixel], 0);
        EXPECT_EQ(with[pixel], alone[pixel]) << "column " << column;
    }
}

TEST(Surround, WithoutOneTheGridsFarEdgeFadesIntoTheSky)
{
    const TPlain plain;
    const THeightField field(plain.View);
    TRenderSettings settings;
    settings.Samples = 1;
    settings.Shadows = false;
    settings.Haze = 0;
    const TFrameRenderer renderer(field, settings);
    // Looking north along the plain's centre from its south edge, the far edge 1000 m away, in a
    // frame of the usual size.
    constexpr int Width = 1920, Height = 1080;
    const TPinholeCamera camera({500, 110, 1000}, {500, 100, 0}, Fov, Width, Height);
    const int column = Width / 2;
    // The lowest row that meets the sky, and the ground's colour there against the sky's just above.
    int edge = 0;
    for (int row = 0; row < Height; ++row) {
        uint16_t depth = 0;
        renderer.Shade(camera, column, row, &depth);
        if (depth == 0) edge = row;
    }
    ASSERT_GT(edge, 0);
    ASSERT_LT(edge, Height - 3);
    const auto difference = [](uint32_t a, uint32_t b) {
        int most = 0;
        for (const int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        return most;
    };
    uint16_t depth = 0;
    const uint32_t sky = renderer.Shade(camera, column, edge, &depth);
    const uint32_t nearer = renderer.Shade(camera, column, Height - 1, &depth);
    ASSERT_GT(difference(nearer, sky), 40) << "nearer ground keeps its own colour";
    // From the sky down to the near ground in steps, none of them the edge's whole contrast.
    int largest = 0;
    for (int row = edge; row < Height - 1; ++row)
        largest = std::max(largest, difference(renderer.Shade(camera, column, row, &depth),
                                               renderer.Shade(camera, column, row + 1, &depth)));
    EXPECT_LT(largest, difference(nearer, sky) / 3) << "of " << difference(nearer, sky);
}

}  // namespace
