// A path model over a small terrain, with fakes for the dialog's controls, the plan view and prompts.
#pragma once

#include <cstring>
#include <vector>

#include "support/model_harness.h"

// A 16 x 8 grid under a 320 x 160 plan view (20 pixels a cell); world X spans -500 .. 1500 and
// world Z 200 .. 1200, so a pixel is 6.25 world units across and 6.25 down.
struct PathModelFixture : ModelHarness<RecordingCanvas> {
    static constexpr int PlanW = 320;
    static constexpr int PlanH = 160;
    static constexpr double WorldMinX = -500, WorldMaxX = 1500, WorldMinZ = 200, WorldMaxZ = 1200;

    explicit PathModelFixture(TestTerrain terrain = TestTerrain::Ramp(16, 8, 0.5f, WorldMinX, WorldMinZ, WorldMaxX, WorldMaxZ))
        : ModelHarness(std::move(terrain), PlanW, PlanH)
    {
    }

    // The world mapping written out from its formula.
    static double WorldX(double px) { return (px / PlanW) * (WorldMaxX - WorldMinX) + WorldMinX; }
    static double WorldZ(double pz) { return (pz / PlanH) * (WorldMaxZ - WorldMinZ) + WorldMinZ; }

    // Every frame filled with a value no generation writes, to see which frames a generation touched.
    void FillFrames(float value)
    {
        for (int i = 0; i < FrameCapacity; ++i) Model.FFrames[i] = {value, value, value, value, value, value};
    }

    std::vector<TScriptFrame> Frames() const { return {Model.FFrames.get(), Model.FFrames.get() + FrameCapacity}; }

    std::vector<RecordingCanvas::Figure> Copied(RecordingCanvas::Figure::Kind kind) const
    {
        std::vector<RecordingCanvas::Figure> out;
        for (const auto& f : Canvas.Figures)
            if (f.What == kind) out.push_back(f);
        return out;
    }
};

inline bool SameFrame(const TScriptFrame& a, const TScriptFrame& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
