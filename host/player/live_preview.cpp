#include "host/player/live_preview.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "host/dem/flight_tools.h"
#include "host/player/player_window.h"
#include "host/player/script_watch.h"
#include "host/player/view_layout.h"

TLivePreview::TLivePreview(const THostTerrain& terrain, const std::string& folder)
    : FTerrain(terrain),
      FBuilding(std::async(std::launch::async, [&terrain] { return std::make_unique<TPlayScene>(terrain); })),
      FWatch(new TScriptWatch(
          folder, [this](const std::string& path) { Show(path); }, this))
{}

TLivePreview::~TLivePreview()
{
    FWindow.reset();  // it renders the scene
    if (FBuilding.valid()) FBuilding.wait();
}

void TLivePreview::Show(const std::string& path)
{
    std::vector<TScriptFrame> frames;
    try {
        frames = ReadFlightFrames(path);
    } catch (const std::exception& error) {
        // A partial or broken file: said, and the flight shown before stays.
        return Report(error.what());
    }
    if (!FScene) FScene = FBuilding.get();
    const bool shown = FWindow && FWindow->isVisible();
    if (!FWindow) {
        TPlayerSettings settings;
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
    const QRect place = PlaceBeside(area, beside, FWindow->sizeHint(), FWindow->minimumSizeHint());
    // Narrower than it would be: as much less tall, so that the view has no bars.
    FWindow->resize(place.width(), std::min(place.height(), FWindow->SizeForWidth(place.width()).height()));
    FWindow->move(place.topLeft());
    if (dialog != nullptr) {
        // A modal dialog blocks every window of the application but its own: the preview goes with the
        // dialog's window, so that it takes clicks and keys while the dialog is open.
        FWindow->winId();
        if (FWindow->windowHandle() != nullptr && dialog->windowHandle() != nullptr)
            FWindow->windowHandle()->setTransientParent(dialog->windowHandle());
    }
}
