// The live preview of `terrain-host --preview`: while the plug-in's dialog is open, each script saved
// into the watched folder is shown in a player window beside the dialog, playing from its first frame,
// as its film will be: timed, held above the ground, framed and with the look its recipe and the
// host's film options say (as `film` makes it), the window's title giving the film's frames and
// length.
// The host knows nothing of the dialog but what it writes: the preview lives on the host's side of the
// shared Qt application, and its watch and window get their events from whichever event loop runs,
// the dialog's modal one included. A script that cannot be read is reported and the flight shown
// before stays.
#pragma once

#include <QObject>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "host/dem/host_terrain.h"
#include "host/player/look_inputs.h"
#include "host/player/play_scene.h"
#include "host/player/player_window.h"

class TScriptWatch;

class TLivePreview : public QObject {
public:
    // Watches `folder`; the terrain must outlive the preview. `film` are the host's film options as
    // given, read again over each script's recipe. The scene is built on a thread of its own
    // meanwhile, so that the dialog does not wait for it.
    TLivePreview(const THostTerrain& terrain, const std::string& folder, std::vector<std::string> film = {});
    ~TLivePreview() override;

    // Shows the script at `path`, or reports why it cannot.
    void Show(const std::string& path);
    // The player window; none before the first script was shown.
    TPlayerWindow* Window() const { return FWindow.get(); }

private:
    void Report(const std::string& reason);
    void PlaceBesideTheDialog();

    // The terrain the scene renders: the host's, or an exaggerated copy of it.
    const THostTerrain& SceneTerrain() const { return FExaggerated ? *FExaggerated : FTerrain; }

    const THostTerrain& FTerrain;
    std::vector<std::string> FFilm;
    std::string FLook;  // what the scene's look was made of: the look's options in force (before FBuilding)
    std::future<std::unique_ptr<TPlayScene>> FBuilding;
    std::unique_ptr<TPlayScene> FScene;
    std::unique_ptr<THostTerrain> FExaggerated;
    std::unique_ptr<TLookInputs> FInputs;  // the drape, colour file and surround of the scene's look
    TPlayerSettings FShown;                // the window's settings
    std::unique_ptr<TPlayerWindow> FWindow;
    TScriptWatch* FWatch = nullptr;
};
