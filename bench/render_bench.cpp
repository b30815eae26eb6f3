// The renderer's cost per frame against the grid's size: the same terrain shape over the same 20 km
// square sampled at 1025^2 and 8193^2 cells, the same camera, 640 x 360, all cores. The goal is at
// most 2x from the smaller grid to the larger (a frame's cost grows with the pyramid's depth, not
// the grid's cells).
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "render/frame_renderer.h"

namespace {

constexpr double Extent = 20000.0;

// Hills of a few wavelengths (about 3 km down to 250 m), each term a product of a function of the
// column and one of the row, so that 67 M cells are made in a moment.
struct TShapeTerrain {
    std::vector<float> Heights;
    TGridView View;
    explicit TShapeTerrain(int side)
    {
        const int terms = 4;
        const double fx[terms] = {6.1, 17.3, 41.0, 83.0}, fy[terms] = {4.3, 13.1, 37.0, 79.0};
        const double amplitude[terms] = {300, 120, 45, 15}, phase[terms] = {0, 1, 2, 0.5};
        std::vector<double> across(size_t(side) * terms), down(size_t(side) * terms);
        for (int i = 0; i < side; ++i) {
            const double t = (i + 0.5) / side;
            for (int k = 0; k < terms; ++k) {
                across[size_t(i) * terms + k] = amplitude[k] * std::sin(fx[k] * t + phase[k]);
                down[size_t(i) * terms + k] = std::cos(fy[k] * t + 2 * phase[k]);
            }
        }
        Heights.resize(size_t(side) * side);
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                double h = 600;
                for (int k = 0; k < terms; ++k) h += across[size_t(column) * terms + k] * down[size_t(row) * terms + k];
                Heights[size_t(row) * side + column] = float(h);
            }
        View = {side, side, Heights.data(), 0, Extent, 0, Extent, 120, 1080};
    }
};

struct TScene {
    TShapeTerrain Terrain;
    THeightField Field;
    TFrameRenderer Renderer;
    explicit TScene(int side) : Terrain(side), Field(Terrain.View), Renderer(Field) {}
};

TScene& SceneOf(int side)
{
    static std::map<int, std::unique_ptr<TScene>> scenes;
    auto& scene = scenes[side];
    if (!scene) scene = std::make_unique<TScene>(side);
    return *scene;
}

// Low over the south-west corner looking north-east across the whole square, and from higher up
// looking down into the middle: a grazing view and a steep one.
void BM_RenderFrame(benchmark::State& state)
{
    const TScene& scene = SceneOf(int(state.range(0)));
    const bool grazing = state.range(1) == 0;
    const TPinholeCamera camera = grazing ? TPinholeCamera({1500, 1300, 18500}, {9000, 700, 11000}, 60, 640, 360)
                                          : TPinholeCamera({4000, 3500, 16000}, {10000, 500, 10000}, 60, 640, 360);
    static TWorkerPool pool;
    TFrameImage image;
    for (auto _ : state) {
        scene.Renderer.Render(camera, false, pool, image);
        benchmark::DoNotOptimize(image.Argb.data());
    }
    state.counters["threads"] = pool.Threads();
}
// The CPU time of all threads: on a shared machine it is steadier than the wall time.
BENCHMARK(BM_RenderFrame)
    ->ArgsProduct({{1025, 8193}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
