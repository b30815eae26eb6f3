// Fuzz target: the bytes are a script the flight tools read. Its frames go through the reader, check,
// lift (to a clearance and following the terrain) and retime, over a small ramp of terrain. Whatever
// the bytes, nothing faults; every refusal is one line (naming the file where the reader refuses,
// the frame where a frame would not fit a script) and shows no byte a terminal would obey; what the tools would write holds only
// finite frames, and a script written back reads again to the same frames.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "flight/clearance.h"
#include "flight/flight_error.h"
#include "flight/frame_range.h"
#include "flight/lift.h"
#include "flight/retime.h"
#include "flight/script_codec.h"
#include "flight/script_frames.h"
#include "flight/terrain_follow.h"
#include "grid/ground.h"
#include "grid/plan_mapping.h"
#include "util/shown_text.h"

namespace {

constexpr const char* FileName = "fuzzed.srp";

[[noreturn]] void Fault(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "script_tools_fuzzer: %s %s\n", what, detail.c_str());
    std::abort();
}

// A 16 x 8 ramp from 100 to 1500 over 16 km x 8 km.
const TGridView& Ramp()
{
    static const std::vector<float> heights = [] {
        std::vector<float> h(16 * 8);
        for (int z = 0; z < 8; ++z)
            for (int x = 0; x < 16; ++x) h[z * 16 + x] = 100.0f + 1400.0f * float(x + z) / 21.0f;
        return h;
    }();
    static const TGridView grid{16, 8, heights.data(), 0, 16000, 0, 8000, 100, 1500};
    return grid;
}

// One line, starting with `prefix`, with nothing a terminal would obey: as ShownText leaves it.
void CheckRefusal(const TFlightError& error, std::string_view prefix, const char* when)
{
    const std::string_view message = error.what();
    if (message.substr(0, prefix.size()) != prefix)
        Fault("a refusal that does not name its file or frame:", error.what());
    if (ShownText(message) != message) Fault("a refusal holding control characters or bytes outside UTF-8:", when);
}

bool SameFrames(const std::vector<TScriptFrame>& a, const std::vector<TScriptFrame>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t m = 0; m < a.size(); ++m) {
        const TScriptFrame& p = a[m];
        const TScriptFrame& q = b[m];
        // A zero is written "0", so -0 comes back as 0, which == takes for the same.
        if (!(p.CameraX == q.CameraX && p.CameraY == q.CameraY && p.CameraZ == q.CameraZ && p.TargetX == q.TargetX &&
              p.TargetY == q.TargetY && p.TargetZ == q.TargetZ))
            return false;
    }
    return true;
}

// What a tool would write: finite frames, which read back the same from the written script; or a
// refusal naming the frame.
void CheckWritten(const TScriptPath& path, const std::vector<TScriptFrame>& frames, std::string_view oldBytes,
                  const char* tool)
{
    try {
        RequireFramesInRange(frames, tool);
    } catch (const TFlightError& error) {
        CheckRefusal(error, "FRAME-", tool);
        return;
    }
    if (frames.empty()) return;
    const std::string written = WriteScript(path, frames, oldBytes);
    std::vector<TScriptFrame> again;
    try {
        again = ReadPathData(written, FileName);
    } catch (const TFlightError& error) {
        Fault("a written script that does not read again:", std::string(tool) + ": " + error.what());
    }
    if (!SameFrames(frames, again)) Fault("frames changed on their way through the file:", tool);
}

// Runs a tool's work on read frames: a refusal is one line, to which the host adds the file's name.
template <typename Work> void Refusing(const char* tool, Work&& work)
{
    try {
        work();
    } catch (const TFlightError& error) {
        CheckRefusal(error, "", tool);
    } catch (const std::exception& error) {
        Fault("an exception that is not the tools':", std::string(tool) + ": " + error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<TScriptFrame> frames;
    try {
        frames = ReadPathData(bytes, FileName);
    } catch (const TFlightError& error) {
        CheckRefusal(error, std::string(FileName) + ": ", "reading");
        return 0;
    } catch (const std::exception& error) {
        Fault("an exception that is not the tools':", error.what());
    }
    if (frames.empty()) Fault("frames read without a frame");
    for (const TScriptFrame& f : frames)
        for (const float v : {f.CameraX, f.CameraY, f.CameraZ, f.TargetX, f.TargetY, f.TargetZ})
            if (!std::isfinite(v)) Fault("a frame read that is not finite");

    // The path the tools keep, or none, as a file of [Path Data] alone has.
    const TScriptRead read = ReadScript(bytes);
    const TScriptPath path = read.Path.value_or(TScriptPath{});
    CheckWritten(path, frames, bytes, "the write-back");

    const TGround ground(Ramp());
    const TFlightCheck check = CheckFlight(frames, ground);
    if (check.Frames.size() != frames.size()) Fault("check reports another number of frames");

    Refusing("lift", [&] { CheckWritten(path, LiftFlight(frames, ground, 150).Frames, bytes, "lift"); });
    Refusing("terrain-follow",
             [&] { CheckWritten(path, FollowTerrain(frames, ground, 150, 0.5).Frames, bytes, "terrain-follow"); });

    if (read.Path && RetimeRefusal(*read.Path).empty()) {
        const TPlanMapping mapping(Ramp());
        const int count = static_cast<int>(std::min<size_t>(frames.size(), FrameCapacity));
        Refusing("retime", [&] {
            const std::vector<TScriptFrame> retimed = RetimeFlight(*read.Path, mapping, count);
            if (retimed.size() != static_cast<size_t>(count)) Fault("retime made another number of frames");
            CheckWritten(*read.Path, retimed, bytes, "retime");
        });
    }
    return 0;
}
