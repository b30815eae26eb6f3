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
#include "shape_terrain.h"

namespace {

constexpr double Extent = 20000.0;

// The shape of shape_terrain.h over the 20 km square.
struct TShapeTerrain {
    std::vector<float> Heights;
    TGridView View;
    explicit TShapeTerrain(int side) : Heights(ShapeHeights(side))
    {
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
