// One move of a drag on the plan view (a control point pressed, then moved), on a small and on a
// large grid: the move must cost the same on both and repaint only the marks it moved.
#include <benchmark/benchmark.h>

#include "bench_path_rig.h"

namespace {

void BM_DragMove(benchmark::State& state)
{
    TBenchPathRig rig(static_cast<int>(state.range(0)));
    rig.SpreadPoints(12);
    const TPathPoint grabbed = rig.Model.ControlPoints()[6];
    const int x = static_cast<int>(grabbed.X), z = static_cast<int>(grabbed.Z);
    TShiftState left;
    left.Left = true;
    // Never released: a release would rebuild the profile and generate.
    rig.Model.PathBoxMouseDown(TMouseButton::Left, left, x, z);
    rig.Image.TakeDirtyRect();

    int64_t moves = 0;
    double dirtyPixels = 0;
    for (auto _ : state) {
        // To and fro across a few pixels, over different cells each time.
        const int step = static_cast<int>(moves % 16);
        const int offset = step < 8 ? step : 16 - step;
        rig.Model.PathBoxMouseMove(x + 3 * offset, z + 2 * offset);
        const QRect dirty = rig.Image.TakeDirtyRect();
        dirtyPixels += static_cast<double>(dirty.width()) * dirty.height();
        ++moves;
    }
    state.counters["repainted_share"] =
        dirtyPixels / (static_cast<double>(moves) * TBenchPathRig::PlanSide * TBenchPathRig::PlanSide);
    state.SetItemsProcessed(moves);
}

BENCHMARK(BM_DragMove)->Arg(65)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragMove)->Arg(8193)->Unit(benchmark::kMicrosecond);

}  // namespace
