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
    // `frames`: how many images the run asks for.
    TFrameWriting(TOutputFolder& folder, int framesAtOnce, bool depth, int frames);
    // Leaving early waits for the writes under way, before the folder removes their files.
    ~TFrameWriting() = default;

    // The image to render the next frame into: the oldest if its files are written, else one made
    // ahead beside the last frame or a new one while fewer than `framesAtOnce` are alive, else the
    // oldest once its files are written. Throws the failure of that write.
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
    int FImagesLeft;  // images the run will still ask for
    // Starts making an image of the size of `like`, for the next frame, where there is room for it.
    void PrepareSpare(const TFrameImage& like);
    std::unique_ptr<TFrameImage> FNext;
    std::deque<TInFlight> FWriting;
    std::future<std::unique_ptr<TFrameImage>> FSpare;  // an image made ahead, counted among those alive
};
