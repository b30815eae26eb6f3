// Hostile height grids that a host may hand over within a sane terrain description: cells that are not
// numbers, infinite cells, enormous elevations, grids a single cell wide. The dialog must show them and
// stay usable: a flight over them has finite heights and frames, and its script loads back.
// (Descriptions that cannot be shown at all are refused by the run; the C host test covers those.)
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "chart/xy_graph_widget.h"
#include "dialog/makepath.h"
#include "dialog/path_box.h"
#include "fuzz/own_messages.h"
#include "support/fake_prompts.h"
#include "support/mouse_events.h"
#include "support/test_terrain.h"
#include "terrain/flat_image.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

struct THostileCase {
    const char* Name;
    int Width, Depth;
    double Low, High;
    std::vector<float> Cells;  // repeated over the grid
};

class HostileTerrain : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileTerrain, IsShownAndAFlightOverItIsFiniteAndLoadsBack)
{
    const THostileCase& c = GetParam();
    TestTerrain terrain = TestTerrain::Ramp(c.Width, c.Depth);
    terrain.Info.MinElevation = c.Low;
    terrain.Info.MaxElevation = c.High;
    for (size_t i = 0; i < terrain.Heights.size(); ++i) terrain.Heights[i] = c.Cells[i % c.Cells.size()];

    auto* prompts = new FakePrompts;
    TCreatePath dialog(terrain.View(), std::unique_ptr<TUiPrompts>(prompts));
    ASSERT_TRUE(dialog.ReadyForEditing());
    TFlatImage& image = *dialog.FlatImage;
    image.SetFixSide(dialog.PathGroup->width());
    image.SetGridSize(QPoint(c.Width, c.Depth));
    dialog.LayPathBoxOverImage();
    image.SetMinHeight(static_cast<int>(std::nearbyint(c.Low)));
    image.SetMaxHeight(static_cast<int>(std::nearbyint(c.High)));
    image.PlotGrid(terrain.Heights.data(), c.Width, c.Depth);
    image.DrawMap();
    dialog.ShowMapOnPlanView();
    EXPECT_GE(dialog.PathBox->width(), 1);
    EXPECT_GE(dialog.PathBox->height(), 1);

    // Four points over the grid (a view one pixel thin gets them along its length), then a chart drag.
    const int w = dialog.PathBox->width(), h = dialog.PathBox->height();
    const QPoint at[] = {{w / 8, h / 8}, {w * 7 / 8, h / 8}, {w * 7 / 8, h * 7 / 8}, {w / 8, h * 7 / 8}};
    for (int k = 0; k < 4; ++k) ClickMouse(dialog.PathBox, at[k] + QPoint(k * 14 * (w < 60), k * 14 * (h < 60)));
    SendMouse(dialog.FlightGraph, QEvent::MouseButtonPress, {40, 60}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dialog.FlightGraph, QEvent::MouseMove, {40, 20}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(dialog.FlightGraph, QEvent::MouseButtonRelease, {40, 20}, Qt::LeftButton, Qt::NoButton);
    dialog.Generate->click();

    TPathModel& m = dialog.Model();
    ASSERT_EQ(m.PointCount(), 4);
    EXPECT_GE(m.LastFrame(), 0) << "a flight of four points has frames";
    for (int i = 1; i <= m.PointCount(); ++i)
        EXPECT_TRUE(std::isfinite(m.ControlPoints()[i].Y) && std::isfinite(m.ViewPoints()[i].Y)) << "point " << i;
    for (int f = 0; f <= m.LastFrame(); ++f) {
        const TScriptFrame& fr = m.Frames()[f];
        const float fields[] = {fr.CameraX, fr.CameraY, fr.CameraZ, fr.TargetX, fr.TargetY, fr.TargetZ};
        for (float v : fields) ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
    }

    QTemporaryDir folder;
    const std::string file = folder.filePath("hostile.srp").toStdString();
    prompts->SaveAnswers.push_back(file);
    dialog.Save->click();
    std::vector<TPathPoint> saved(m.ControlPoints() + 1, m.ControlPoints() + 5);
    dialog.ResetPath->click();
    prompts->OpenAnswers.push_back(file);
    dialog.Load->click();
    for (const auto& message : prompts->Messages) ADD_FAILURE() << "message: " << message.Text;
    ASSERT_EQ(m.PointCount(), 4);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(std::memcmp(&m.ControlPoints()[i], &saved[i - 1], sizeof saved[0]), 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Grids, HostileTerrain,
                         testing::Values(THostileCase{"NaNCells", 40, 30, 0, 1000, {NaN, 100, NaN, NaN, 300}},
                                         THostileCase{"AllNaN", 20, 20, 0, 1000, {NaN}},
                                         THostileCase{"InfiniteCells", 40, 30, 0, 1000, {Inf, -Inf, 50}},
                                         THostileCase{"EnormousCells", 40, 30, -2e9, 2e9, {3e38f, -3e38f, 1e30f, 7}},
                                         THostileCase{"OneColumn", 1, 3000, 0, 1000, {10, 900}},
                                         THostileCase{"OneRow", 3000, 1, 0, 1000, {10, 900}},
                                         THostileCase{"OneCell", 1, 1, 0, 1000, {NaN}}),
                         [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Name); });

}  // namespace
