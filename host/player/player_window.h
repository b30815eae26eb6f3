// The player window of `terrain-host play --window`: the rendered view at the window's size, play and
// pause (space), previous and next frame (arrow keys), a frame slider, the frame number and the
// camera's clearance, and a small plan with the camera track.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "flight/path_records.h"
#include "grid/ground.h"
#include "host/player/play_options.h"
#include "host/player/play_scene.h"
#include "host/player/playback.h"

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class TPlanInset;
class TPlayerView;
class TRenderWorker;

class TPlayerWindow : public QWidget {
public:
    TPlayerWindow(const THostTerrain& terrain, const TPlayOptions& options, std::vector<TScriptFrame> frames,
                  int firstNumber);
    ~TPlayerWindow() override;

    const TPlayback& Playback() const { return FPlayback; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowFrame();
    void RequestRender();
    void Delivered(int index, const QImage& image);
    void SetPlaying(bool playing);

    TPlayback FPlayback;
    std::string FScriptName;
    TGround FGround;
    TPlayScene FScene;
    TPlayerView* FView = nullptr;
    QPushButton* FPlay = nullptr;
    QSlider* FSlider = nullptr;
    QLabel* FFrameLabel = nullptr;
    QLabel* FClearanceLabel = nullptr;
    TPlanInset* FPlan = nullptr;
    QTimer* FTimer = nullptr;
    std::unique_ptr<TRenderWorker> FWorker;
};

// Opens the window and runs until it is closed; returns the exit code. Throws THostError when there is
// no display.
int RunPlayerWindow(const TPlayOptions& options, const std::vector<TScriptFrame>& frames, int firstNumber);
