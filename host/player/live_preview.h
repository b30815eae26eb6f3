// The live preview of `terrain-host --preview`: while the plug-in's dialog is open, each script saved
// into the watched folder is shown in a player window beside the dialog, playing from its first frame.
// The host knows nothing of the dialog but what it writes: the preview lives on the host's side of the
// shared Qt application, and its watch and window get their events from whichever event loop runs,
// the dialog's modal one included. A script that cannot be read is reported and the flight shown
// before stays.
#pragma once

#include <QObject>
#include <future>
#include <memory>
#include <string>

#include "host/dem/host_terrain.h"
#include "host/player/play_scene.h"
#include "host/player/player_window.h"

class TScriptWatch;

class TLivePreview : public QObject {
public:
    // Watches `folder`; the terrain must outlive the preview. The scene is built on a thread of its
    // own meanwhile, so that the dialog does not wait for it. The window shows the flights with
    // `settings` (its field of view, frame size and rate).
    TLivePreview(const THostTerrain& terrain, const std::string& folder, const TPlayerSettings& settings = {});
    ~TLivePreview() override;

    // Shows the script at `path`, or reports why it cannot.
    void Show(const std::string& path);
    // The player window; none before the first script was shown.
    TPlayerWindow* Window() const { return FWindow.get(); }

private:
    void Report(const std::string& reason);
    void PlaceBesideTheDialog();

    const THostTerrain& FTerrain;
    TPlayerSettings FSettings;
    std::future<std::unique_ptr<TPlayScene>> FBuilding;
    std::unique_ptr<TPlayScene> FScene;
    std::unique_ptr<TPlayerWindow> FWindow;
    TScriptWatch* FWatch = nullptr;
};
