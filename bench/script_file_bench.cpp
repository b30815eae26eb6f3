// Saving a 721-frame script and loading a 32-point one, against writing and reading the same
// numbers with printf, fwrite and strtof.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bench_path_rig.h"

namespace {

std::string ScriptPath(const char* name)
{
    // The process id keeps two runs at the same time off each other's files, and the name does the
    // same for the benchmarks of one run.
    return "/tmp/corvane-bench-" + std::to_string(getpid()) + "-" + name + ".srp";
}

// 32 points and a full frame buffer: 29 spans of "Moderate" are more than 721 frames.
struct TScriptRig : TBenchPathRig {
    TScriptRig() : TBenchPathRig(1025)
    {
        SpreadPoints(32);
        Controls.Speed = "Moderate";
        Model.GenerateFlight();
    }
};

void AppendNumber(std::string& out, double value)
{
    char text[32];
    // At 15 significant digits the longest finite double takes 22 characters and a terminator, so
    // 32 bytes hold it whole and snprintf's result is exactly the length to append.
    out.append(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%.15g", value)));
}

// The script's entries written with printf and one fwrite.
void WriteWithPrintf(const TPathModel& model, const std::string& path)
{
    std::string out =
        "[Path Parameters]\nPathType=Flight\nControlPointCount=" + std::to_string(model.PointCount()) + "\n";
    for (const char* list : {"Control Points", "View Points"}) {
        // The first letter picks the array. The model's points are read from index 1 to
        // PointCount, so with 32 points the keys run from Control Points1 to Control Points32,
        // then likewise for View Points.
        const TPathPoint* points = list[0] == 'C' ? model.ControlPoints() : model.ViewPoints();
        for (int n = 1; n <= model.PointCount(); ++n) {
            out += list + std::to_string(n) + "=";
            AppendNumber(out, points[n].X);
            out += ':';
            AppendNumber(out, points[n].Y);
            out += ':';
            AppendNumber(out, points[n].Z);
            out += '\n';
        }
    }
    out += "Height=500\nMinHeight=0\nSpeed=Moderate\n[Path Data]\n";
    for (int m = 0; m <= model.LastFrame(); ++m) {
        const TScriptFrame& f = model.Frames()[m];
        out += "FRAME-" + std::to_string(m) + "=";
        // Six numbers, each followed by a colon, and then the fixed 0:0:0 make nine fields per
        // frame.
        for (const float v : {f.CameraX, f.CameraY, f.CameraZ, f.TargetX, f.TargetY, f.TargetZ}) {
            AppendNumber(out, v);
            out += ':';
        }
        out += "0:0:0\n";
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

void BM_SaveBaseline(benchmark::State& state)
{
    TScriptRig rig;
    const std::string path = ScriptPath("printf");
    for (auto _ : state) WriteWithPrintf(rig.Model, path);
    std::remove(path.c_str());
    state.counters["frames"] = rig.Model.LastFrame() + 1;
}

// Saving again over the script saved before, as a user does while editing.
void BM_SaveScript(benchmark::State& state)
{
    TScriptRig rig;
    const std::string path = ScriptPath("save");
    rig.Model.SaveScript(path);
    for (auto _ : state) rig.Model.SaveScript(path);
    std::remove(path.c_str());
    // If the prompts gathered a message, the result becomes an error with the first one's text
    // instead of a timing.
    if (!rig.Prompts.Messages.empty()) state.SkipWithError(rig.Prompts.Messages.front().Text.c_str());
    state.counters["frames"] = rig.Model.LastFrame() + 1;
}

// The points' numbers read back with fread and strtof.
void BM_LoadBaseline(benchmark::State& state)
{
    TScriptRig rig;
    const std::string path = ScriptPath("load-printf");
    WriteWithPrintf(rig.Model, path);
    std::string bytes;
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) break;
        // Grown to 1 MiB to be read into, then cut to the bytes read. Declared outside the loop,
        // the string keeps its memory between passes.
        bytes.resize(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        float sum = 0;
        // Finds keys such as Control Points1 and View Points1 but not ControlPointCount, which has
        // no s after Point: 64 hits for 32 points, so 192 numbers.
        for (size_t at = bytes.find("Points"); at != std::string::npos; at = bytes.find("Points", at + 1)) {
            char* p = std::strchr(bytes.data() + at, '=') + 1;
            for (int k = 0; k < 3; ++k) {
                // strtof leaves p just past the number. After the third one the step below passes
                // the line's end instead of a colon, which does no harm as the next search goes on
                // from at.
                sum += std::strtof(p, &p);
                ++p;  // the ':'
            }
        }
        // Using the sum keeps the compiler from dropping the parsing.
        benchmark::DoNotOptimize(sum);
    }
    std::remove(path.c_str());
}

void BM_LoadScript(benchmark::State& state)
{
    TScriptRig rig;
    const std::string path = ScriptPath("load");
    rig.Model.SaveScript(path);
    for (auto _ : state) rig.Model.LoadScript(path);
    std::remove(path.c_str());
    if (!rig.Prompts.Messages.empty()) state.SkipWithError(rig.Prompts.Messages.front().Text.c_str());
    state.counters["points"] = rig.Model.PointCount();
}

// Measured in wall time, as waiting for file access does not count as CPU time.
BENCHMARK(BM_SaveBaseline)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveScript)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadBaseline)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadScript)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
