#include "host/player/playing_resolution.h"

#include <algorithm>
#include <cmath>

namespace {

// A frame may take this much of a frame's time: the rest goes to handing it over and drawing it.
constexpr double Budget = 0.8;
// A larger step is taken again only when it is expected to need at most this much of the budget.
constexpr double StepUpShare = 0.6;
// The weight of the newest frame in the running average: a few frames settle it, one odd frame does
// not throw it.
constexpr double NewestWeight = 0.3;

}  // namespace

TPlayingResolution::TPlayingResolution(int fps) : FFrameSeconds(1.0 / std::max(1, fps)) {}

void TPlayingResolution::Rendered(int64_t pixels, double seconds)
{
    if (pixels <= 0 || !(seconds >= 0)) return;
    const double perPixel = seconds / double(pixels);
    FSecondsPerPixel =
        FSecondsPerPixel > 0 ? FSecondsPerPixel + NewestWeight * (perPixel - FSecondsPerPixel) : perPixel;
}

double TPlayingResolution::ExpectedSeconds(int64_t fullPixels, int step) const
{
    return FSecondsPerPixel * double(fullPixels) * Scales[step] * Scales[step];
}

QSize TPlayingResolution::WhilePlaying(QSize full)
{
    const int64_t pixels = int64_t(std::max(1, full.width())) * std::max(1, full.height());
    const double budget = Budget * FFrameSeconds;
    if (ExpectedSeconds(pixels, FStep) > budget)
        while (FStep + 1 < Steps && ExpectedSeconds(pixels, FStep) > budget) ++FStep;
    else if (FStep > 0 && ExpectedSeconds(pixels, FStep - 1) <= StepUpShare * budget)
        --FStep;
    const double scale = Scales[FStep];
    return {std::max(1, int(std::lround(full.width() * scale))), std::max(1, int(std::lround(full.height() * scale)))};
}
