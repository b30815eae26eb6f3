// A path model drawing on a real plan image, over a ramp terrain whose cells match the plan-view
// pixels one to one: the elevation under pixel (x, z) is x + 100 z.
#pragma once

#include <QImage>

#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "support/fake_controls.h"
#include "support/fake_prompts.h"
#include "support/test_terrain.h"
#include "terrain/terrain_grid.h"

// A picture whose neighbouring pixels differ, so that a misplaced figure shows.
inline QImage PatternMap(int width, int height)
{
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y + 40) % 256));
    return map;
}

struct PlanViewFixture {
    static constexpr int PlanW = 321;
    static constexpr int PlanH = 241;  // not square, so that a swapped axis shows

    TestTerrain Terrain = TestTerrain::Ramp(PlanW, PlanH);
    TTerrainGrid Grid{Terrain.Info, Terrain.Heights.data()};
    FakeControls Controls;
    TPlanImage Image;
    TXYGraph Graph;
    FakePrompts Prompts;
    TPathModel Model{Grid, Controls, Image, Graph, Prompts};
    QImage Map = PatternMap(PlanW, PlanH);

    PlanViewFixture()
    {
        Grid.SetPlanSize(PlanW, PlanH);
        Image.SetMap(Map);
        Controls.OnRepaint = [this] {
            Image.RestoreMap();
            Model.PathBoxPaint();
        };
        Model.FormCreate();
    }

    static double TerrainUnder(int x, int z) { return x + 100.0 * z; }

    void SetPath(const std::vector<TPathPoint>& camera, const std::vector<TPathPoint>& view)
    {
        for (size_t i = 0; i < camera.size(); ++i) Model.FControlPoints[i + 1] = camera[i];
        for (size_t i = 0; i < view.size(); ++i) Model.FViewPoints[i + 1] = view[i];
        Model.FPointCount = static_cast<int32_t>(camera.size());
    }
};

// Points by plan-view position (height 0).
inline TPathPoint At(float x, float z)
{
    return TPathPoint{x, 0.0f, z};
}
