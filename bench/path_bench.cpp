// The profile's full rebuild and a flight's generation, reported as they are.
#include <benchmark/benchmark.h>

#include "bench_path_rig.h"

namespace {

void BM_RebuildProfileFull(benchmark::State& state)
{
    TBenchPathRig rig(static_cast<int>(state.range(0)));
    rig.SpreadPoints(32);
    // The rig and its 32 points are made once, before the loop, so only the rebuild is timed.
    for (auto _ : state) rig.Model.RebuildProfile(true);
}

void BM_GenerateFlight(benchmark::State& state)
{
    TBenchPathRig rig(1025);
    rig.SpreadPoints(27);
    rig.Controls.Speed = "Moderate";
    for (auto _ : state) {
        rig.Model.GenerateFlight();
        rig.Image.TakeDirtyRect();
    }
    // LastFrame is an index and frames count from 0, so the number of frames is one more.
    state.counters["frames"] = rig.Model.LastFrame() + 1;
}

BENCHMARK(BM_RebuildProfileFull)->Arg(1025)->Arg(8193)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GenerateFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
