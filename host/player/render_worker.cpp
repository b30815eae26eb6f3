/*
 * Renders on one background thread and posts each picture back to the receiver's event loop.
 * Request and Serve share a single pending slot under FMutex: a new request overwrites one not yet
 * taken, and Serve copies it out and renders with the lock released, so callers don't wait for a
 * render.
 */
#include "host/player/render_worker.h"

#include <QMetaObject>
#include <chrono>

#include "host/player/frame_files.h"

// FThread is the last member declared, so Serve starts with the mutex, flags and callback already
// built. The scene is held by reference and must outlive the worker.
TRenderWorker::TRenderWorker(const TPlayScene& scene, double fov, QObject* receiver, TDeliver deliver)
    : FScene(scene), FFov(fov), FReceiver(receiver), FDeliver(std::move(deliver)), FThread([this] { Serve(); })
{}

TRenderWorker::~TRenderWorker()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    // Waits for a render in progress to end.
    FThread.join();
}

void TRenderWorker::Request(int index, const TScriptFrame& frame, int width, int height)
{
    {
        std::lock_guard lock(FMutex);
        FPending = {index, frame, std::max(1, width), std::max(1, height)};
        FHasPending = true;
    }
    FWake.notify_all();
}

void TRenderWorker::Serve()
{
    TWorkerPool pool;
    TFrameImage image;
    for (;;) {
        TRequest request;
        {
            std::unique_lock lock(FMutex);
            FWake.wait(lock, [&] { return FStopping || FHasPending; });
            // Checked before the pending request, which is dropped on stopping.
            if (FStopping) return;
            request = FPending;
            FHasPending = false;
        }
        const auto start = std::chrono::steady_clock::now();
        QImage picture;
        try {
            FScene.Renderer().Render(
                CameraOf(request.Frame, FFov, request.Width, request.Height, FScene.Renderer().Settings().EarthRadius),
                false, pool, image);
            picture = ColourImage(image);
        } catch (const std::exception&) {
            // No memory for a view of this size: the window keeps the last one it has.
            image = TFrameImage();
            continue;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Queued to the receiver's thread; dropped when the receiver is gone by then.
        QMetaObject::invokeMethod(
            FReceiver,
            [deliver = FDeliver, index = request.Index, picture, seconds] { deliver(index, picture, seconds); },
            Qt::QueuedConnection);
    }
}
