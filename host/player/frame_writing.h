// The frames' files written on threads of their own while the next frames render. At most
// `framesAtOnce` frame images are alive (the one being rendered among them); each is used again once
// its files are written, so a run holds no more frames than its memory plan allows.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>

#include "render/frame_renderer.h"

class TOutputFolder;

class TFrameWriting {
public:
    // `folder` must outlive this; with `depth`, each frame's depth pass is written beside it.
    TFrameWriting(TOutputFolder& folder, int framesAtOnce, bool depth);
    // Leaving early waits for the writes under way, before the folder removes their files.
    ~TFrameWriting() = default;

    // The image to render the next frame into: the oldest if its files are written, else a new one
    // while fewer than `framesAtOnce` are alive, else the oldest once its files are written. Throws
    // the failure of that write.
    TFrameImage& NextImage();
    // Writes the files of the frame rendered into the last NextImage(), numbered `number`, after
    // `alsoWith` (when given) has had the image: its thumbnail for the contact sheet, say. Where no
    // thread can be had, here and now.
    void Write(int number, std::function<void(const TFrameImage&)> alsoWith = {});
    // Waits for every write. Throws the first failure.
    void Finish();

private:
    struct TInFlight {
        std::unique_ptr<TFrameImage> Image;
        std::future<void> Written;
    };
    TOutputFolder& FFolder;
    int FFramesAtOnce;
    bool FDepth;
    std::unique_ptr<TFrameImage> FNext;
    std::deque<TInFlight> FWriting;
};
