#include "host/player/live_preview.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "host/kit/flight_tools.h"
#include "host/player/player_window.h"
#include "host/player/script_watch.h"
#include "host/player/view_layout.h"

namespace {

// The renderer's pyramid over the terrain; none when memory runs out, which the first script to show
// then says.
std::unique_ptr<TPlayScene> BuildScene(const THostTerrain& terrain)
{
    try {
        return std::make_unique<TPlayScene>(terrain);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

TLivePreview::TLivePreview(const THostTerrain& terrain, const std::string& folder, const TPlayerSettings& settings)
    : FTerrain(terrain), FSettings(settings), FBuilding(std::async(std::launch::async, BuildScene, std::cref(terrain))),
      FWatch(new TScriptWatch(
          folder, [this](const std::string& path) { Show(path); },
          [this, folder](bool gone) {
              const std::string text =
                  "the folder " + folder +
                  (gone ? " is gone; watching for it to come back" : " is back; watching it again");
              std::fprintf(stderr, "terrain-host: preview: %s\n", text.c_str());
              if (FWindow) FWindow->SetNote(gone ? QString::fromStdString(text) : QString());
          },
          this))
{}

TLivePreview::~TLivePreview()
{
    FWindow.reset();  // it renders the scene
    if (FBuilding.valid()) FBuilding.wait();
}

void TLivePreview::Show(const std::string& path)
{
    // Called from the event loop, which must not see an exception: every failure is reported.
    try {
        // A partial or broken file throws here, and the flight shown before stays.
        std::vector<TScriptFrame> frames = ReadFlightFrames(path);
        if (!FScene && FBuilding.valid()) FScene = FBuilding.get();
        if (!FScene) return Report("not enough memory to render the terrain for the preview");
        const bool shown = FWindow && FWindow->isVisible();
        if (!FWindow) {
            TPlayerSettings settings = FSettings;
            settings.Program = "terrain-host preview";
            FWindow = std::make_unique<TPlayerWindow>(FTerrain, *FScene, settings);
            // The dialog keeps the keyboard: the preview is looked at, and clicked when wanted.
            FWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        FWindow->ShowFlight(std::filesystem::path(path).filename().string(), std::move(frames), 0);
        FWindow->SetNote(QString());
        if (!shown) {
            PlaceBesideTheDialog();
            FWindow->show();
        }
        FWindow->SetPlaying(true);
    } catch (const std::bad_alloc&) {
        Report("not enough memory for the preview");
    } catch (const std::exception& error) {
        Report(error.what());
    }
}

void TLivePreview::Report(const std::string& reason)
{
    std::fprintf(stderr, "terrain-host: preview: %s\n", reason.c_str());
    if (FWindow && FWindow->isVisible()) FWindow->SetNote(QString("Not shown: %1").arg(QString::fromStdString(reason)));
}

void TLivePreview::PlaceBesideTheDialog()
{
    QWidget* dialog = QApplication::activeModalWidget();
    const QScreen* screen = dialog != nullptr ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect beside = dialog != nullptr ? dialog->frameGeometry() : QRect(area.topLeft(), QSize(0, 0));
    const QSize minimum = FWindow->minimumSizeHint();
    const QRect place = PlaceBeside(area, beside, FWindow->sizeHint(), minimum);
    // Narrower than it would be: as much less tall, so that the view has no bars; less tall than it
    // would be (below or above the dialog): as much narrower.
    int width = place.width();
    while (width > minimum.width() && FWindow->SizeForWidth(width).height() > place.height())
        width = std::max(minimum.width(), width - 8);
    FWindow->resize(width, std::min(place.height(), FWindow->SizeForWidth(width).height()));
    FWindow->move(place.topLeft());
    if (dialog != nullptr) {
        // A modal dialog blocks every window of the application but its own: the preview goes with the
        // dialog's window, so that it takes clicks and keys while the dialog is open.
        FWindow->winId();
        if (FWindow->windowHandle() != nullptr && dialog->windowHandle() != nullptr)
            FWindow->windowHandle()->setTransientParent(dialog->windowHandle());
    }
}
