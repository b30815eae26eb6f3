// The map of a run: steps 6 to 11 (fit the image, the ramp range, every cell's colour, the scaled
// map under the plan view) against a bare loop that writes one colour per cell from a table.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include <xmmintrin.h>

#include "bench_terrain.h"
#include "dialog/makepath.h"
#include "grid/height_ramp.h"
#include "plugin/run_sequence.h"
#include "terrain/flat_image.h"

namespace {

// Baseline: one thread, row-major, a reused (already touched) buffer, the table of the ramp.
void BM_MapBaseline(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const TBenchTerrain& terrain = BenchTerrain(side);
    std::vector<uint32_t> table(1001);
    for (int e = 0; e <= 1000; ++e) {
        const TRgb c = RampColour(e, 0, 1000);
        table[e] = 0xff000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
    }
    std::vector<uint32_t> pixels(terrain.Heights.size(), 0);
    const float* heights = terrain.Heights.data();
    for (auto _ : state) {
        for (int row = 0; row < side; ++row) {
            const float* source = heights + static_cast<size_t>(row) * side;
            uint32_t* target = pixels.data() + static_cast<size_t>(row) * side;
            for (int column = 0; column < side; ++column) {
                const int e = _mm_cvtss_si32(_mm_set_ss(source[column]));
                target[column] = table[static_cast<size_t>(std::clamp(e, 0, 1000))];
            }
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.counters["cells"] = static_cast<double>(terrain.Heights.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(terrain.Heights.size()));
}

// Steps 6 to 11 of a run, on the dialog of that run: each pass fits a fresh bitmap, as a run does.
void BM_MapReady(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const TBenchTerrain& terrain = BenchTerrain(side);
    TCreatePath dialog(terrain.View());
    if (!dialog.ReadyForEditing()) {
        state.SkipWithError("the dialog could not be created");
        return;
    }
    for (auto _ : state) ShowTerrainMap(dialog, terrain.View());
    state.counters["cells"] = static_cast<double>(terrain.Heights.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(terrain.Heights.size()));
}

// The two parts of the map, for a closer look: a fresh bitmap coloured (steps 7 and 10), and the
// scaled picture made from it (step 11).
void BM_MapColourOnly(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const TBenchTerrain& terrain = BenchTerrain(side);
    TFlatImage image;
    image.SetFixSide(321);
    for (auto _ : state) {
        image.SetGridSize(QPoint(side, side));
        image.PlotGrid(terrain.Heights.data(), side, side);
    }
}

void BM_MapScaleOnly(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const TBenchTerrain& terrain = BenchTerrain(side);
    TFlatImage image;
    image.SetFixSide(321);
    image.SetGridSize(QPoint(side, side));
    image.PlotGrid(terrain.Heights.data(), side, side);
    for (auto _ : state) image.DrawMap();
}

BENCHMARK(BM_MapColourOnly)->Arg(1025)->Arg(8193)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapScaleOnly)->Arg(1025)->Arg(8193)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each size's baseline right before its run, so both see the same machine.
BENCHMARK(BM_MapBaseline)->Arg(1025)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapReady)->Arg(1025)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapBaseline)->Arg(4097)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapReady)->Arg(4097)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapBaseline)->Arg(8193)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapReady)->Arg(8193)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
