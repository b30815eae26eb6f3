// Peak memory of a whole run at 8193 x 8193 (the heights fetched, the dialog created, the map made
// and shown, the dialog closed) against the grid's bytes plus one bitmap of the grid's size.
// A process of its own: the peak is the process's, so nothing else may run before it.
#include <QDialog>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "bench_terrain.h"
#include "dialog/makepath.h"
#include "plugin/run_sequence.h"

namespace {

constexpr int Side = 8193;
constexpr double MiB = 1024.0 * 1024.0;

double ResidentBytes()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void KELM_CALL FillTerrainInfo(void*, TTerrainInfo* info)
{
    TBenchTerrain small(1);
    *info = small.Info;
    info->Width = Side;
    info->Depth = Side;
}

void KELM_CALL FillHeights(void*, int32_t, float* buffer)
{
    TBenchTerrain::Fill(buffer, Side);
}

void BM_RunPeakMemory(benchmark::State& state)
{
    THostServices services{};
    services.GetTerrainInfo = FillTerrainInfo;
    services.GetHeights = FillHeights;
    TTerrainInfo info{};
    RunHooks().MapReady = [](TCreatePath& dialog) { QTimer::singleShot(0, &dialog, &QDialog::accept); };

    const double before = ResidentBytes();
    int32_t result = 0;
    for (auto _ : state) result = RunSequence(services, info);
    const double peak = PeakResidentBytes();
    RunHooks().MapReady = nullptr;
    if (result != 1) state.SkipWithError("the run did not complete");

    const double budget = 2.0 * static_cast<double>(Side) * Side * 4;  // grid + one bitmap
    state.counters["before_MiB"] = before / MiB;
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["budget_MiB"] = budget / MiB;
    state.counters["above_budget_MiB"] = (peak - before - budget) / MiB;
}

BENCHMARK(BM_RunPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
