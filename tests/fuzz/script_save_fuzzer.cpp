// Fuzz target: the bytes are an existing file that the dialog saves a script into (after trying to
// load it, so that a hostile file's own settings are saved too when it loads). The save must
// succeed, keep every line of the file outside the two script sections byte for byte and in order,
// and give a file that loads back into a fresh dialog as the path that was saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialog/path_model.h"
#include "fuzz/own_messages.h"
#include "fuzz/scratch_file.h"
#include "support/model_harness.h"
#include "support/test_files.h"

namespace {

struct TSaveBench : ModelHarness<RecordingCanvas> {
    TSaveBench() : ModelHarness(TestTerrain::Ramp(16, 8, 0.5f, -500, 200, 1500, 1200), 321, 161)
    {
        if (!Model.FormCreate()) std::abort();
    }
};

[[noreturn]] void Fault(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "script_save_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool SameAsciiName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// What a save must keep of a file, worked out on its own terms: the file cut into lines at LF, CRLF
// and CR, every line outside the blocks of "Path Parameters" and "Path Data" (a block runs from its
// header, "[name]" between optional blanks, to the next header), in order, with its own line end;
// a last kept line without one gets the file's line end. A leading UTF-8 byte-order mark stays.
std::string KeptLines(std::string_view bytes, std::string& lineEnd)
{
    std::string kept;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        kept = "\xEF\xBB\xBF";
        bytes.remove_prefix(3);
    }
    lineEnd = "\n";
    bool first = true, inside = false, lastHadNoEnd = false;
    while (!bytes.empty()) {
        size_t end = 0;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        std::string_view text = bytes.substr(0, end);
        size_t endSize = end == bytes.size()                                                        ? 0
                         : (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2
                                                                                                    : 1;
        if (first && endSize) lineEnd = std::string(bytes.substr(end, endSize));
        first = false;

        std::string_view t = text;
        while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
        while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
        const size_t close = t.find(']');
        if (!t.empty() && t.front() == '[' && close != std::string_view::npos) {
            std::string_view name = t.substr(1, close - 1);
            while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
            while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
            inside = SameAsciiName(name, "Path Parameters") || SameAsciiName(name, "Path Data");
        }
        if (!inside) {
            kept.append(bytes.substr(0, end + endSize));
            lastHadNoEnd = endSize == 0;
        }
        bytes.remove_prefix(end + endSize);
    }
    if (lastHadNoEnd) kept += lineEnd;
    return kept;
}

bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TScratchFile targetFile("save-into");
    const std::string& target = targetFile.Path;
    targetFile.Write(data, size);
    const std::string old(reinterpret_cast<const char*>(data), size);

    // A path of four points and awkward numbers with the 20 frames of its flight at "Fast"; replaced by
    // the file's if it loads.
    TSaveBench bench;
    TPathModel& m = bench.Model;
    const TPathPoint control[] = {
        {40, 620.5f, 52}, {123.4f, 0.1f, 0x1p-14f}, {300.25f, 2048.000244140625f, 17}, {320, 0x1p50f, 0x1p-13f}};
    const TPathPoint view[] = {{41, 600, 53}, {124.5f, 580.75f, 61}, {299, 610, 18}, {319.5f, 1000, 1}};
    bench.SetPoints({std::begin(control), std::end(control)}, {std::begin(view), std::end(view)});
    bench.Controls.Speed = "Fast";
    m.GenerateFlight();
    m.LoadScript(target);
    for (const auto& message : bench.Prompts.Messages)
        if (!IsOwnMessage(message.Text)) Fault("a message not of the system's own:", message.Text);
    bench.Prompts.Messages.clear();

    m.SaveScript(target);
    if (!bench.Prompts.Messages.empty())
        Fault("the save failed:", bench.Prompts.Messages[0].Text + " / " + bench.Prompts.Messages[0].Detail);
    const std::string saved = ReadBytes(target);

    std::string lineEnd;
    const std::string kept = KeptLines(old, lineEnd);
    if (saved.compare(0, kept.size(), kept) != 0) Fault("a line outside the script's sections was not kept");
    const std::string header = "[Path Parameters]" + lineEnd;
    if (saved.compare(kept.size(), header.size(), header) != 0)
        Fault("the script's sections do not follow the kept lines");

    TSaveBench reread;
    reread.Model.LoadScript(target);
    if (!reread.Prompts.Messages.empty())
        Fault("the saved file does not load:",
              reread.Prompts.Messages[0].Text + " / " + reread.Prompts.Messages[0].Detail);
    const TPathModel& r = reread.Model;
    if (m.PathType() != r.PathType() || m.PointCount() != r.PointCount()) Fault("path type or count changed");
    for (int i = 1; i <= m.PointCount(); ++i)
        if (!SamePoint(m.ControlPoints()[i], r.ControlPoints()[i]) || !SamePoint(m.ViewPoints()[i], r.ViewPoints()[i]))
            Fault("a point changed on its way through the file, index", std::to_string(i));
    std::string speed = bench.Controls.Speed;  // a value never holds a line break
    std::erase_if(speed, [](char c) { return c == '\r' || c == '\n'; });
    if (bench.Controls.Height != reread.Controls.Height || bench.Controls.MinHeight != reread.Controls.MinHeight ||
        speed != reread.Controls.Speed)
        Fault("a setting changed on its way through the file");
    return 0;
}
