// A path model over a test terrain, with fakes for the dialog's controls, its prompts and the chart
// model, and a plan-view canvas of the test's choosing: the recording canvas, which lists what was
// drawn, or a real plan image, whose repaints restore the map and paint the overlay as the dialog's do.
#pragma once

#include <QImage>
#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "flight/script_codec.h"
#include "grid/plan_mapping.h"
#include "support/fake_controls.h"
#include "support/fake_prompts.h"
#include "support/recording_canvas.h"
#include "support/test_terrain.h"

template <typename TCanvas> struct ModelHarness {
    TestTerrain Terrain;
    TPlanMapping Grid;
    FakeControls Controls;
    TCanvas Canvas;
    TXYGraph Graph;
    FakePrompts Prompts;
    TPathModel Model;

    // The model is not created yet (FormCreate), so that a test may make its creation fail.
    ModelHarness(TestTerrain terrain, int planWidth, int planHeight, const QImage& map = QImage())
        : Terrain(std::move(terrain)), Grid(Terrain.View(), {planWidth, planHeight}),
          Model(Grid, Controls, Canvas, Graph, Prompts)
    {
        if constexpr (std::is_same_v<TCanvas, TPlanImage>) {
            if (map.isNull()) {
                QImage plain(planWidth, planHeight, QImage::Format_RGB32);
                plain.fill(0xff336699u);
                Canvas.SetMap(plain);
            } else {
                Canvas.SetMap(map);
            }
            Controls.OnRepaint = [this] {
                Canvas.RestoreMap();
                Model.PathBoxPaint();
            };
        }
    }

    // After a test has changed Terrain's extents or elevation range: the model reads the terrain as
    // it is now, under the same plan view.
    void TerrainChanged() { Grid = TPlanMapping(Terrain.View(), Grid.PlanSize()); }

    // Pairs 1.. from the two lists, as a loaded script sets them: the count follows the camera's
    // list, the path type stays (SetPoints) or is given (SetPath), and the entries that a list does
    // not reach keep their points.
    void SetPoints(const std::vector<TPathPoint>& camera, const std::vector<TPathPoint>& view)
    {
        SetPath(Model.PathType(), camera, view);
    }
    void SetPath(int32_t pathType, const std::vector<TPathPoint>& camera, const std::vector<TPathPoint>& view)
    {
        TScriptPath script = PresentPath();
        script.PathType = pathType;
        script.PointCount = static_cast<int32_t>(camera.size());
        std::copy_n(camera.begin(), std::min<size_t>(camera.size(), MaxPathPoints), script.ControlPoints.begin());
        std::copy_n(view.begin(), std::min<size_t>(view.size(), MaxPathPoints), script.ViewPoints.begin());
        Model.Path().ReplaceFromScript(script);
    }
    // The count alone, the points kept: as a script of fewer or more pairs of the same points sets it.
    void SetCount(int32_t count)
    {
        TScriptPath script = PresentPath();
        script.PointCount = count;
        Model.Path().ReplaceFromScript(script);
    }
    // The path as a script holding all 32 stored pairs of both lists.
    TScriptPath PresentPath() const
    {
        TScriptPath script;
        script.PathType = Model.PathType();
        script.PointCount = Model.PointCount();
        std::copy_n(Model.ControlPoints() + 1, MaxPathPoints, script.ControlPoints.begin());
        std::copy_n(Model.ViewPoints() + 1, MaxPathPoints, script.ViewPoints.begin());
        return script;
    }

    // All 32 points of both lists as they are now, 0-based (entry i - 1 is point i).
    std::vector<TPathPoint> ControlList() const
    {
        return {Model.ControlPoints() + 1, Model.ControlPoints() + 1 + MaxPathPoints};
    }
    std::vector<TPathPoint> ViewList() const
    {
        return {Model.ViewPoints() + 1, Model.ViewPoints() + 1 + MaxPathPoints};
    }

    // The heights of pair i, as a drag on the profile chart or a loaded script leaves them.
    void SetPairHeights(int i, float camera, float view)
    {
        Model.Path().SetControlHeight(i, camera);
        Model.Path().SetViewHeight(i, view);
    }
};
