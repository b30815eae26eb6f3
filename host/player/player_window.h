// The player window of `terrain-host play --window` and of the live preview: the rendered view, with
// the frames' width-to-height ratio and bars beside or above it; play and pause (space), previous and
// next frame (arrow keys), a frame slider that goes where it is clicked, the frame number and the
// camera's clearance, and a small plan with the camera track. Playing keeps the frame rate, at a lower
// resolution where the full view cannot be rendered in a frame's time.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "flight/path_records.h"
#include "grid/ground.h"
#include "host/kit/view_options.h"
#include "host/player/play_options.h"
#include "host/player/play_scene.h"
#include "host/player/playback.h"
#include "host/player/playing_resolution.h"

class QLabel;
class QPushButton;
class QTimer;
class TFrameSlider;
class TPlanInset;
class TPlayerView;
class TRenderWorker;

struct TPlayerSettings {
    double Fov = DefaultFieldOfView;                         // horizontal, degrees, as play renders
    QSize FrameSize{DefaultFrameWidth, DefaultFrameHeight};  // the frames' size: the view keeps its ratio
    int Fps = 30;
    QString Program = "terrain-host play";  // the end of the title
};

class TPlayerWindow : public QWidget {
public:
    // The terrain and the scene must outlive the window. It shows nothing until it is given a flight.
    TPlayerWindow(const THostTerrain& terrain, const TPlayScene& scene, const TPlayerSettings& settings);
    ~TPlayerWindow() override;

    // Shows `frames` from the first on, paused; `firstNumber` is the script's number of frames[0].
    void ShowFlight(const std::string& name, std::vector<TScriptFrame> frames, int firstNumber);
    void SetPlaying(bool playing);
    // What the title says after the frame ("terrain-host play").
    void SetTitleEnd(const QString& end);
    // A line under the plan, as for a script that could not be read; empty for none.
    void SetNote(const QString& note);
    QString Note() const;

    const TPlayback& Playback() const { return FPlayback; }
    // The window's size at `width` that gives the view the frames' ratio (as far as the column beside
    // it allows).
    QSize SizeForWidth(int width) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A window put away (the preview's, closed until the next save) stops playing and rendering.
    void hideEvent(QHideEvent* event) override;

private:
    void ShowFrame();
    void SeekTo(int index);
    void ShowTitle();
    void RequestRender();
    void Delivered(const QImage& image, double seconds);
    bool Moving() const;

    const THostTerrain& FTerrain;
    TPlayerSettings FSettings;
    TPlayback FPlayback;
    std::string FScriptName;
    TGround FGround;
    TPlayingResolution FResolution;
    QElapsedTimer FClock;  // since playing started, or the last seek while playing
    QSize FReducedTo;      // the size frames are rendered at while playing, when less than the view
    TPlayerView* FView = nullptr;
    QPushButton* FPlay = nullptr;
    TFrameSlider* FSlider = nullptr;
    QLabel* FFrameLabel = nullptr;
    QLabel* FClearanceLabel = nullptr;
    QLabel* FNote = nullptr;
    TPlanInset* FPlan = nullptr;
    QTimer* FTimer = nullptr;
    std::unique_ptr<TRenderWorker> FWorker;
};

// Opens the window and runs until it is closed; returns the exit code. `load` gives the terrain, and
// its name for messages, once the display is known to be there. Throws THostError when there is
// no display.
int RunPlayerWindow(const TPlayOptions& options, const std::vector<TScriptFrame>& frames, int firstNumber,
                    const std::function<THostTerrain(std::string& name)>& load);
