#include "plugin/run_sequence.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include "dialog/makepath.h"
#include "display/display_check.h"
#include "plugin/grid_view_of.h"
#include "plugin/process_state.h"
#include "plugin/thread_limit.h"
#include "terrain/flat_image.h"
#include "util/alloc_seam.h"
#include "util/row_sharing.h"

TRunHooks& RunHooks()
{
    static TRunHooks hooks;
    return hooks;
}

std::optional<std::string> TerrainRefusal(const TTerrainInfo& info)
{
    if (info.Width < 1 || info.Depth < 1)
        return "The terrain has no cells (" + std::to_string(info.Width) + " x " + std::to_string(info.Depth) + ").";
    const int64_t bytes = static_cast<int64_t>(info.Width) * info.Depth * 4;
    if (bytes > std::numeric_limits<int32_t>::max()) return "The terrain is too large for the script generator.";
    if (!std::isfinite(info.MinElevation) || !std::isfinite(info.MaxElevation))
        return "The terrain's elevation range is not a number.";
    const double low = std::nearbyint(info.MinElevation);
    const double high = std::nearbyint(info.MaxElevation);
    if (low < std::numeric_limits<int32_t>::min() || high > std::numeric_limits<int32_t>::max())
        return "The terrain's elevation range is too large.";
    if (high <= low) return "The terrain is flat: its elevation range is empty.";
    // Frames hold world coordinates as singles: a bound that is no number or beyond a single's range
    // would be saved as NAN or INF.
    const double bounds[] = {info.WorldMinX, info.WorldMinZ, info.WorldMaxX, info.WorldMaxZ};
    for (double bound : bounds)
        if (!(std::fabs(bound) <= std::numeric_limits<float>::max()))
            return "The terrain's world bounds are not finite numbers within a single's range.";
    return std::nullopt;
}

namespace {
std::atomic<bool> RunUnderWay{false};
// The thread of the run under way, to tell a host which mistake it made.
std::atomic<std::thread::id> RunThread{};
}  // namespace

TRunClaim::TRunClaim()
{
    if (RunUnderWay.exchange(true)) {
        // Nothing of the run under way is touched: not its terrain record, not its hooks.
        FReason = RunThread.load() == std::this_thread::get_id()
                      ? "a run is already under way (RunPlugin called from inside a run); this one is refused"
                      : "a run is already under way on another thread; this one is refused";
        return;
    }
    FClaimed = true;
    RunThread.store(std::this_thread::get_id());
    // Qt's application belongs to the thread that created it: a dialog on any other thread would
    // never get its events.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && application->thread() != QThread::currentThread())
        FReason = "RunPlugin was called on another thread than the one that created the Qt application; "
                  "the run is refused";
}

TRunClaim::~TRunClaim()
{
    if (!FClaimed) return;
    RunThread.store(std::thread::id{});
    RunUnderWay.store(false);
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
    const TPlatformChoice choice = ChoosePlatform();
    if (!choice.Usable()) {
        std::fprintf(stderr, "corvane: no usable display (%s); the script generator cannot open\n", choice.Why.c_str());
        return false;
    }
    // The platform chosen is named on the command line, so that Qt starts on exactly the one that was
    // found to work. Behind it a fallback: should Qt's own connection fail although the display answered
    // the check a moment ago, Qt would otherwise end the host's process.
    const TQtCommandLine commandLine = QtCommandLineFor("corvane", choice.QtPlatforms());
    const TRuntimeFolderNoteDropped quiet;
    HoldQtMessages();
    // Kept for the life of the process, as the host may run us again.
    auto* application = new QApplication(commandLine.Argc, commandLine.Argv);
    const bool refused = choice.TookUnwantedFallback(QGuiApplication::platformName().toStdString());
    EndHoldingQtMessages(refused);
    if (refused) {
        // Not a display anyone sees: this run ends, and the next one tries the display again.
        delete application;
        std::fprintf(stderr,
                     "corvane: no usable display (Qt's own connection on '%s' failed, though the display had answered "
                     "a moment before); the script generator cannot open\n",
                     choice.Platform.c_str());
        return false;
    }
    return true;
}

void ShowRunMessage(const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, QString(), text, QMessageBox::Ok);
    box.exec();
}

struct THeightGridDeleter {
    void operator()(float* p) const { std::free(p); }
};

// Zeroed, so that cells a host leaves unwritten read as 0 rather than what an earlier run left there;
// a large buffer comes from fresh pages of the system, which are zero already and cost nothing more.
std::unique_ptr<float[], THeightGridDeleter> AllocateHeightGrid(int32_t count)
{
    if (AllocationMustFail("heights")) return nullptr;
    return std::unique_ptr<float[], THeightGridDeleter>(
        static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float))));
}
}  // namespace

bool ShowTerrainMap(TCreatePath& dialog, const TGridView& grid)
{
    TFlatImage& image = *dialog.FlatImage;
    // The image takes the grid's proportions within the plan view's frame, one bitmap pixel per cell
    // (fewer for a grid too large for one bitmap), and the plan view lies exactly over it.
    image.SetFixSide(dialog.PathGroup->width());
    image.SetGridSize(QPoint(grid.Width, grid.Depth));
    if (image.OffscreenBitmap().isNull()) return false;  // not even a sampled-down bitmap could be had
    dialog.LayPathBoxOverImage();
    // The colour ramp spans the elevation range rounded to whole units.
    image.SetMinHeight(static_cast<int>(std::nearbyint(grid.MinElevation)));
    image.SetMaxHeight(static_cast<int>(std::nearbyint(grid.MaxElevation)));
    // Every cell, coloured in bands of rows: the same colours as one PlotHeight per cell.
    image.PlotGrid(grid.Heights, grid.Width, grid.Depth);
    image.DrawMap();  // the bitmap scaled onto the picture the image shows
    if (image.Picture().isNull()) return false;
    dialog.ShowMapOnPlanView();
    return true;
}

int32_t RunSequence(const THostServices& services, TTerrainInfo& terrainInfo)
{
    if (services.GetTerrainInfo == nullptr || services.GetHeights == nullptr) {
        std::fprintf(stderr, "corvane: the host has not handed over its services (InitPlugin)\n");
        return 0;
    }
    // The terrain description first: whether the run can show the terrain at all depends on it.
    services.GetTerrainInfo(services.GetTerrainInfoContext, &terrainInfo);

    // From here on, what our code and Qt change of the host's process (its locale above all) is given
    // back on every way out, and before each call into the host.
    TProcessStateKeeper keeper;
    // Before the display is probed, which takes a thread too.
    const TThreadLimit threads;
    if (threads.NoneStart()) {
        std::fprintf(stderr, "corvane: the system starts no thread (a limit on processes or threads, or no room for "
                             "a thread's stack); the script generator cannot open\n");
        return 0;
    }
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
    // The host fills the whole grid, with the process as it was when the host called us.
    keeper.HandBack();
    services.GetHeights(services.GetHeightsContext, count, heightGrid.get());
    keeper.TakeAgain();

    {
        // The dialog lives in this block: leaving it destroys the dialog, on every way out.
        const TGridView grid = GridViewOf(terrainInfo, heightGrid.get());
        TCreatePath dialog(grid);
        if (dialog.ReadyForEditing()) {
            const bool mapShown = ShowTerrainMap(dialog, grid);
            ReleaseRowWorkers();  // the map was the run's last work for them: they hold no thread through it
            if (!mapShown) {
                // The map cannot be had at any size: as when the height buffer cannot.
                ShowRunMessage("Unable to allocate memory", QMessageBox::NoIcon);
                return 0;
            }
            if (RunHooks().MapReady) RunHooks().MapReady(dialog);
            dialog.exec();  // modal: returns when the user closes the dialog
        }
    }
    // The grid goes with the run: only the host's services and the last description outlive it.
    heightGrid.reset();
    return 1;
}
