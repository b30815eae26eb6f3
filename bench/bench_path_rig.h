// A path model as the dialog holds it: over a square terrain under a 321 x 321 plan view, drawing on
// a real plan image, with plain values for the dialog's controls.
#pragma once

#include <QImage>
#include <cmath>

#include "bench_terrain.h"
#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "flight/script_codec.h"
#include "grid/plan_mapping.h"
#include "support/fake_controls.h"
#include "support/fake_prompts.h"

struct TBenchPathRig {
    static constexpr int PlanSide = PlanViewSide;

    TBenchTerrain& Terrain;
    TPlanMapping Grid;
    FakeControls Controls;
    TPlanImage Image;
    TXYGraph Graph;
    FakePrompts Prompts;
    TPathModel Model;

    explicit TBenchPathRig(int gridSide)
        : Terrain(BenchTerrain(gridSide)), Grid(Terrain.View(), {PlanSide, PlanSide}),
          Model(Grid, Controls, Image, Graph, Prompts)
    {
        QImage map(PlanSide, PlanSide, QImage::Format_RGB32);
        for (int y = 0; y < PlanSide; ++y)
            for (int x = 0; x < PlanSide; ++x) map.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        Image.SetMap(map);
        Controls.OnRepaint = [this] {
            Image.RestoreMap();
            Model.PathBoxPaint();
        };
        Model.FormCreate();
    }

    // count points on a spiral over the whole view, each view point a little ahead of its camera point.
    void SpreadPoints(int count)
    {
        TScriptPath path;
        path.PointCount = count;
        for (int i = 1; i <= count; ++i) {
            const double a = 0.7 * i, r = 20.0 + 130.0 * i / count;
            const float x = static_cast<float>(std::round(160 + r * std::cos(a)));
            const float z = static_cast<float>(std::round(160 + r * std::sin(a)));
            path.ControlPoints[i - 1] = TPathPoint{x, 0.0f, z};
            path.ViewPoints[i - 1] = TPathPoint{x + 9.0f, 0.0f, z + 7.0f};
        }
        Model.Path().ReplaceFromScript(path);
        for (int i = 1; i <= count; ++i) Model.SetPointHeights(i);
        Controls.RepaintDialog();
        Image.TakeDirtyRect();
    }
};
