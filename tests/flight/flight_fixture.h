// A dialog's path model on a small ramp terrain whose plan view has the size the dialog gives it, for
// tests that make scripts as the dialog makes them and load the tools' scripts back into it.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "grid/plan_mapping.h"
#include "support/model_harness.h"
#include "support/test_files.h"

struct TFlightFixture {
    static constexpr int GridWidth = 64, GridDepth = 48;
    static constexpr double WorldMaxX = 6400, WorldMaxZ = 4800;

    QTemporaryDir Dir;
    TPlanSize Plan = PlanSizeOf(GridWidth, GridDepth);

    // A fresh path model, created, on the ramp terrain (cell (i, j) at 100 + i + 100 j).
    std::unique_ptr<ModelHarness<RecordingCanvas>> NewModel() const
    {
        auto harness = std::make_unique<ModelHarness<RecordingCanvas>>(
            TestTerrain::Ramp(GridWidth, GridDepth, 100.0f, 0.0, 0.0, WorldMaxX, WorldMaxZ), Plan.Width, Plan.Height);
        harness->Model.FormCreate();
        return harness;
    }

    // The dialog's plan view of the ramp terrain.
    TPlanMapping Mapping() const
    {
        return TPlanMapping({GridWidth, GridDepth, nullptr, 0.0, WorldMaxX, 0.0, WorldMaxZ});
    }

    std::string File(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }
};
