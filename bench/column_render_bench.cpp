// The alternative the renderer was chosen against: a front-to-back column renderer (each image
// column marches away from the camera over the ground one cell at a time, drawing the stretch of
// pixels each sample rises above those already drawn). Level views only, as columns stay vertical
// only then. Same terrain shapes, camera and size as BM_RenderFrame's grazing view, all cores.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <optional>
#include <vector>

#include "render/frame_renderer.h"
#include "shape_terrain.h"

namespace {

constexpr double Extent = 20000.0;

void BM_ColumnRenderFrame(benchmark::State& state)
{
    const int side = int(state.range(0));
    static std::vector<float> heights;
    static int made = 0;
    if (made != side) {
        heights = ShapeHeights(side);
        made = side;
    }
    const TGridView view{side, side, heights.data(), 0, Extent, 0, Extent, 120, 1080};
    const THeightField field(view);
    const int width = 640, height = 360;
    const double cell = Extent / side;
    // The grazing camera of BM_RenderFrame, looking level.
    const double cx = 1500, cy = 1300, cz = 18500;
    const double heading = std::atan2(11000 - 18500, 9000 - 1500);
    const double focal = (width / 2.0) / std::tan(M_PI / 6);
    std::vector<uint32_t> image(size_t(width) * height);
    static TWorkerPool pool;
    for (auto _ : state) {
        pool.Run(width, [&](int64_t column) {
            const double x = (column + 0.5 - width / 2.0) / focal;
            const double dx = std::cos(heading) - x * std::sin(heading), dz = std::sin(heading) + x * std::cos(heading);
            int lowestDrawn = height;  // rows at and below it are drawn
            for (double forward = cell; forward < 2 * Extent && lowestDrawn > 0; forward += cell) {
                const std::optional<double> at = field.Ground().HeightAt(cx + forward * dx, cz + forward * dz);
                if (!at) break;
                const double ground = *at;
                const int top = std::max(0, int(std::ceil(height / 2.0 - (ground - cy) / forward * focal - 0.5)));
                for (int row = top; row < lowestDrawn; ++row)
                    image[size_t(row) * width + size_t(column)] = 0xff000000u | uint32_t(ground);
                lowestDrawn = std::min(lowestDrawn, top);
            }
            for (int row = 0; row < lowestDrawn; ++row) image[size_t(row) * width + size_t(column)] = 0xff8090c0u;
        });
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_ColumnRenderFrame)
    ->Arg(1025)
    ->Arg(8193)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
