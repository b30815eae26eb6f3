#include "host/player/frame_writing.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "host/player/frame_files.h"

namespace {

void WriteFrameFiles(const TFrameImage& image, int number, bool depth, TOutputFolder& folder)
{
    WritePng(ColourView(image), folder, FrameFileName("frame", number));
    if (depth) WritePng(DepthView(image), folder, FrameFileName("depth", number));
}

}  // namespace

TFrameWriting::TFrameWriting(TOutputFolder& folder, int framesAtOnce, bool depth)
    : FFolder(folder), FFramesAtOnce(std::max(1, framesAtOnce)), FDepth(depth)
{}

TFrameImage& TFrameWriting::NextImage()
{
    if (!FNext) {
        // An image whose files are written already is used again before a new one is made: a new
        // frame's pages cost the system a fault each the first time they are written.
        const bool oldestDone = !FWriting.empty() &&
                                FWriting.front().Written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (oldestDone || int(FWriting.size()) + 1 > FFramesAtOnce) {
            TInFlight oldest = std::move(FWriting.front());
            FWriting.pop_front();
            oldest.Written.get();
            FNext = std::move(oldest.Image);
        } else {
            FNext = std::make_unique<TFrameImage>();
        }
    }
    return *FNext;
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
}

void TFrameWriting::Finish()
{
    while (!FWriting.empty()) {
        TInFlight oldest = std::move(FWriting.front());
        FWriting.pop_front();
        oldest.Written.get();
    }
}
