#include "host/player/frame_writing.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "host/player/frame_files.h"

namespace {

void WriteFrameFiles(const TFrameImage& image, int number, bool depth, TOutputFolder& folder)
{
    WritePng(ColourView(image), folder, FrameFileName("frame", number));
    if (depth) WritePng(DepthView(image), folder, FrameFileName("depth", number));
}

}  // namespace

TFrameWriting::TFrameWriting(TOutputFolder& folder, int framesAtOnce, bool depth, int frames)
    : FFolder(folder), FFramesAtOnce(std::max(1, framesAtOnce)), FDepth(depth), FImagesLeft(frames)
{}

TFrameImage& TFrameWriting::NextImage()
{
    if (!FNext) {
        --FImagesLeft;
        // An image whose files are written already is used again before a new one is made: a new
        // frame's pages cost the system a fault each the first time they are written.
        const bool oldestDone = !FWriting.empty() &&
                                FWriting.front().Written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (oldestDone || (!FSpare.valid() && int(FWriting.size()) + 1 > FFramesAtOnce)) {
            TInFlight oldest = std::move(FWriting.front());
            FWriting.pop_front();
            oldest.Written.get();
            FNext = std::move(oldest.Image);
        } else if (FSpare.valid()) {
            try {
                FNext = FSpare.get();
            } catch (const std::bad_alloc&) {
                FNext = std::make_unique<TFrameImage>();  // sized where the frame is rendered, or refused there
            }
        } else {
            FNext = std::make_unique<TFrameImage>();
        }
    }
    return *FNext;
}

void TFrameWriting::PrepareSpare(const TFrameImage& like)
{
    // With room for one more image, it is made beside the frame now rendering, so that the next
    // frame need not wait while the system hands out and clears its pages, should no written one
    // be free by then.
    if (FImagesLeft <= 0 || FSpare.valid() || int(FWriting.size()) + 1 > FFramesAtOnce) return;
    const size_t pixels = like.Argb.size(), depth = like.Depth.size(), flags = like.FullySampled.size();
    const auto make = [pixels, depth, flags] {
        auto image = std::make_unique<TFrameImage>();
        image->Argb.resize(pixels);
        image->Depth.resize(depth);
        image->FullySampled.resize(flags);
        return image;
    };
    try {
        FSpare = std::async(std::launch::async, make);
    } catch (const std::system_error&) {
        // No thread to be had: the next frame makes its image itself.
    }
}

void TFrameWriting::Write(int number, std::function<void(const TFrameImage&)> alsoWith)
{
    const TFrameImage* image = FNext.get();
    const auto write = [this, image, number, alsoWith = std::move(alsoWith)] {
        if (alsoWith) alsoWith(*image);
        WriteFrameFiles(*image, number, FDepth, FFolder);
    };
    std::future<void> written;
    if (FFramesAtOnce > 1) {
        try {
            written = std::async(std::launch::async, write);
        } catch (const std::system_error&) {
            // No thread to be had: written below.
        }
    }
    if (!written.valid()) {
        write();
        std::promise<void> done;
        done.set_value();
        written = done.get_future();
    }
    FWriting.push_back({std::move(FNext), std::move(written)});
    if (FFramesAtOnce > 1) PrepareSpare(*image);
}

void TFrameWriting::Finish()
{
    while (!FWriting.empty()) {
        TInFlight oldest = std::move(FWriting.front());
        // Removed before get() can throw, so a failed write is reported once.
        FWriting.pop_front();
        oldest.Written.get();
    }
}
