#include "plugin/run_sequence.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "dialog/makepath.h"
#include "plugin/display_check.h"
#include "plugin/terrain_extent_of.h"
#include "terrain/flat_image.h"
#include "util/alloc_seam.h"

TRunHooks& RunHooks()
{
    static TRunHooks hooks;
    return hooks;
}

std::optional<std::string> TerrainRefusal(const TTerrainInfo& info)
{
    if (info.Width < 1 || info.Depth < 1) return "The terrain has no cells (" + std::to_string(info.Width) + " x " + std::to_string(info.Depth) + ").";
    const int64_t bytes = static_cast<int64_t>(info.Width) * info.Depth * 4;
    if (bytes > std::numeric_limits<int32_t>::max()) return "The terrain is too large for the script generator.";
    if (!std::isfinite(info.MinElevation) || !std::isfinite(info.MaxElevation)) return "The terrain's elevation range is not a number.";
    const double low = std::nearbyint(info.MinElevation);
    const double high = std::nearbyint(info.MaxElevation);
    if (low < std::numeric_limits<int32_t>::min() || high > std::numeric_limits<int32_t>::max())
        return "The terrain's elevation range is too large.";
    if (high <= low) return "The terrain is flat: its elevation range is empty.";
    return std::nullopt;
}

namespace {
// The first run creates the QApplication when the host has none, and keeps it for later runs.
bool EnsureApplication()
{
    if (QCoreApplication::instance()) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
        std::fprintf(stderr, "corvane: the host's Qt application has no widgets; the script generator cannot open\n");
        return false;
    }
    std::string why;
    if (!DisplayUsable(why)) {
        std::fprintf(stderr, "corvane: no usable display (%s); the script generator cannot open\n", why.c_str());
        return false;
    }
    static int argc = 1;
    static char name[] = "corvane";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // kept for the life of the process, as the host may run us again
    return true;
}

void ShowRunMessage(const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QString(), text, QMessageBox::Ok);
    box.exec();
}

struct THeightGridDeleter {
    void operator()(float* p) const { ::operator delete[](p, std::nothrow); }
};

std::unique_ptr<float[], THeightGridDeleter> AllocateHeightGrid(int32_t count)
{
    if (AllocationMustFail("heights")) return nullptr;
    return std::unique_ptr<float[], THeightGridDeleter>(
        static_cast<float*>(::operator new[](static_cast<size_t>(count) * sizeof(float), std::nothrow)));
}
}  // namespace

void ShowTerrainMap(TCreatePath& dialog, const TTerrainInfo& terrainInfo, const float* heightGrid)
{
    TFlatImage& image = *dialog.FlatImage;
    // The image takes the grid's proportions within the plan view's frame, one bitmap pixel per cell,
    // and the plan view lies exactly over it.
    image.SetFixSide(dialog.PathGroup->width());
    image.SetGridSize(QPoint(terrainInfo.Width, terrainInfo.Depth));
    dialog.LayPathBoxOverImage();
    // The colour ramp spans the elevation range rounded to whole units.
    image.SetMinHeight(static_cast<int>(std::nearbyint(terrainInfo.MinElevation)));
    image.SetMaxHeight(static_cast<int>(std::nearbyint(terrainInfo.MaxElevation)));
    // Every cell, coloured in bands of rows: the same colours as one PlotHeight per cell.
    image.PlotGrid(heightGrid, terrainInfo.Width, terrainInfo.Depth);
    image.DrawMap();  // the bitmap scaled onto the picture the image shows
    dialog.ShowMapOnPlanView();
}

int32_t RunSequence(const THostServices& services, TTerrainInfo& terrainInfo)
{
    if (services.GetTerrainInfo == nullptr || services.GetHeights == nullptr) {
        std::fprintf(stderr, "corvane: the host has not handed over its services (InitPlugin)\n");
        return 0;
    }
    // The terrain description first: whether the run can show the terrain at all depends on it.
    services.GetTerrainInfo(services.GetTerrainInfoContext, &terrainInfo);

    if (!EnsureApplication()) return 0;
    if (RunHooks().ApplicationReady) RunHooks().ApplicationReady();
    if (auto refusal = TerrainRefusal(terrainInfo)) {
        ShowRunMessage(QString::fromStdString(*refusal), QMessageBox::Critical);
        return 0;
    }

    // The height grid, Width x Depth singles, belongs to this run.
    const int32_t count = terrainInfo.Width * terrainInfo.Depth;
    auto heightGrid = AllocateHeightGrid(count);
    if (!heightGrid) {
        ShowRunMessage("Unable to allocate memory", QMessageBox::NoIcon);
        return 0;
    }
    // The host fills the whole grid.
    services.GetHeights(services.GetHeightsContext, count, heightGrid.get());

    {
        // The dialog lives in this block: leaving it destroys the dialog, on every way out.
        TCreatePath dialog(TerrainExtentOf(terrainInfo), heightGrid.get());
        if (dialog.ReadyForEditing()) {
            ShowTerrainMap(dialog, terrainInfo, heightGrid.get());
            if (RunHooks().MapReady) RunHooks().MapReady(dialog);
            dialog.exec();  // modal: returns when the user closes the dialog
        }
    }
    // The grid goes with the run: only the host's services and the last description outlive it.
    heightGrid.reset();
    return 1;
}
