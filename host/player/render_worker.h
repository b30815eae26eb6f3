// Renders the player window's frames on a thread of its own (with all cores), so the window never
// waits: a new request replaces one not yet started, and each finished frame is handed to a callback
// on the GUI thread with the seconds it took.
#pragma once

#include <QImage>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "flight/path_records.h"
#include "host/player/play_scene.h"

class TRenderWorker {
public:
    using TDeliver = std::function<void(int index, QImage image, double seconds)>;
    // `deliver` runs on `receiver`'s thread with the frame's index, its image and the seconds it took.
    TRenderWorker(const TPlayScene& scene, double fov, QObject* receiver, TDeliver deliver);
    ~TRenderWorker();
    TRenderWorker(const TRenderWorker&) = delete;
    TRenderWorker& operator=(const TRenderWorker&) = delete;

    void Request(int index, const TScriptFrame& frame, int width, int height);

private:
    struct TRequest {
        int Index = -1;
        TScriptFrame Frame{};
        int Width = 0;
        int Height = 0;
    };
    void Serve();

    const TPlayScene& FScene;
    double FFov;
    QObject* FReceiver;
    TDeliver FDeliver;
    std::mutex FMutex;
    std::condition_variable FWake;
    TRequest FPending;
    bool FHasPending = false;
    bool FStopping = false;
    std::thread FThread;
};
