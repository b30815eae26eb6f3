// Fuzz target: the bytes are a script file that the dialog loads. After the load, whatever it held,
// the path stays within its lists, the profile and a generation run on it without a fault, every
// message is one of the system's own, and a path that loaded whole saves and loads back the same.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "fuzz/own_messages.h"
#include "fuzz/scratch_file.h"
#include "grid/plan_mapping.h"
#include "support/model_harness.h"

namespace {

// A model over a 16 x 8 ramp under a 321 x 161 plan view, drawing on a real plan image, so that a
// figure drawn outside the picture would be a fault the sanitizers see.
struct TLoadBench : ModelHarness<TPlanImage> {
    TLoadBench() : ModelHarness(TestTerrain::Ramp(16, 8, 0.5f, -500, 200, 1500, 1200), 321, 161)
    {
        if (!Model.FormCreate()) std::abort();
    }
};

[[noreturn]] void Fault(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "script_load_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

void CheckState(const TLoadBench& b, const char* when)
{
    const TPathModel& m = b.Model;
    if (m.PointCount() < 0 || m.PointCount() > MaxPathPoints) Fault("FPointCount out of range", when);
    if (m.Selected() < 0 || m.Selected() > MaxPathPoints) Fault("FSelected out of range", when);
    if (m.LastFrame() < -1 || m.LastFrame() > LastFrameIndex) Fault("FLastFrame out of range", when);
    for (const auto& message : b.Prompts.Messages)
        if (!IsOwnMessage(message.Text)) Fault("a message not of the system's own:", message.Text);
}

// A setting as it is written: a value never holds a line break (a lone CR read from a file is dropped).
std::string Written(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Equal values; a zero is written "0", so -0 comes back as 0.
bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TScratchFile inputFile("in");
    static const TScratchFile savedFile("saved");
    const std::string& input = inputFile.Path;
    const std::string& saved = savedFile.Path;
    inputFile.Write(data, size);

    TLoadBench bench;
    TPathModel& m = bench.Model;
    m.LoadScript(input);
    CheckState(bench, "after the load");
    const bool loadedWhole = bench.Prompts.Messages.empty();

    // The loaded path, whatever its numbers, through the editors and a generation.
    m.RebuildProfile(false);
    m.PathBoxMouseDown(TMouseButton::Right, TShiftState{}, 10, 10);
    m.PathBoxMouseMove(400, -20);
    m.PathBoxMouseUp();
    CheckState(bench, "after a drag and its release");
    if (bench.Controls.Generate) m.GeneratePath();
    CheckState(bench, "after the generation");

    if (!loadedWhole) return 0;

    // A path that loaded whole is written back and read again into a fresh dialog: it must be the same.
    TLoadBench reread;
    std::remove(saved.c_str());
    TLoadBench again;
    // Save what the first load gave (before the drag above changed it), from a second load of the input.
    again.Model.LoadScript(input);
    again.Prompts.Messages.clear();
    again.Model.SaveScript(saved);
    if (!again.Prompts.Messages.empty()) Fault("the save failed:", again.Prompts.Messages[0].Text);
    reread.Model.LoadScript(saved);
    if (!reread.Prompts.Messages.empty()) Fault("the saved file does not load:", reread.Prompts.Messages[0].Text);
    const TPathModel& a = again.Model;
    const TPathModel& r = reread.Model;
    if (a.PathType() != r.PathType() || a.PointCount() != r.PointCount()) Fault("path type or count changed");
    for (int i = 1; i <= a.PointCount(); ++i)
        if (!SamePoint(a.ControlPoints()[i], r.ControlPoints()[i]) || !SamePoint(a.ViewPoints()[i], r.ViewPoints()[i]))
            Fault("a point changed on its way through the file, index", std::to_string(i));
    if (again.Controls.Height != reread.Controls.Height || again.Controls.MinHeight != reread.Controls.MinHeight ||
        Written(again.Controls.Speed) != reread.Controls.Speed)
        Fault("a setting changed on its way through the file");
    return 0;
}
