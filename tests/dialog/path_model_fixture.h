// A path model over a small terrain, with fakes for the dialog's controls, the plan view and prompts.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "support/model_harness.h"

// A 16 x 8 grid under a 320 x 160 plan view (20 pixels a cell); world X spans -500 .. 1500 and
// world Z 200 .. 1200, so a pixel is 6.25 world units across and 6.25 down.
struct PathModelFixture : ModelHarness<RecordingCanvas> {
    static constexpr int PlanW = 320;
    static constexpr int PlanH = 160;
    static constexpr double WorldMinX = -500, WorldMaxX = 1500, WorldMinZ = 200, WorldMaxZ = 1200;

    explicit PathModelFixture(TestTerrain terrain = TestTerrain::Ramp(16, 8, 0.5f, WorldMinX, WorldMinZ, WorldMaxX,
                                                                      WorldMaxZ))
        : ModelHarness(std::move(terrain), PlanW, PlanH)
    {}

    // The world mapping written out from its formula.
    static double WorldX(double px) { return (px / PlanW) * (WorldMaxX - WorldMinX) + WorldMinX; }
    static double WorldZ(double pz) { return (pz / PlanH) * (WorldMaxZ - WorldMinZ) + WorldMinZ; }

    // Every frame written by a flight over another path, to see which frames a later generation
    // touches: 32 points at "Very Slow" (29 spans of 50 frames) fill all 721. The path, the controls
    // and the canvas are as they were afterwards; the frames of that flight are returned.
    std::vector<TScriptFrame> FillFramesByAFlight()
    {
        const int32_t type = Model.PathType(), count = Model.PointCount();
        const std::vector<TPathPoint> camera = ControlList(), view = ViewList();
        const std::string speed = Controls.Speed;
        const int minHeight = Controls.MinHeight;
        std::vector<TPathPoint> spread;
        for (int i = 0; i < MaxPathPoints; ++i) spread.push_back({3.0f + 9 * i, 17.0f + i, 150.0f - 4 * i});
        Controls.Speed = "Very Slow";
        Controls.MinHeight = 0;
        SetPath(ptFlight, spread, spread);
        Model.GenerateFlight();
        SetPath(type, camera, view);
        SetCount(count);
        Controls.Speed = speed;
        Controls.MinHeight = minHeight;
        Canvas = RecordingCanvas();
        EXPECT_EQ(Model.LastFrame(), LastFrameIndex);
        return Frames();
    }

    std::vector<TScriptFrame> Frames() const { return {Model.Frames(), Model.Frames() + FrameCapacity}; }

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

inline bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
