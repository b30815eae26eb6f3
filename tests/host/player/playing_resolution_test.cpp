// The resolution the player window plays at, fed with made-up render times: the full view while
// frames render in time, a smaller step as soon as they do not, back up only with room to spare.
#include "host/player/playing_resolution.h"

#include <gtest/gtest.h>

namespace {

constexpr QSize Full{1920, 1080};
constexpr int64_t FullPixels = int64_t(1920) * 1080;

// Plays `frames` frames whose render takes `secondsPerFullFrame` scaled by the pixels rendered;
// returns the size of the last.
QSize PlayFrames(TPlayingResolution& resolution, int frames, double secondsPerFullFrame)
{
    QSize size;
    for (int i = 0; i < frames; ++i) {
        size = resolution.WhilePlaying(Full);
        const int64_t pixels = int64_t(size.width()) * size.height();
        resolution.Rendered(pixels, secondsPerFullFrame * double(pixels) / double(FullPixels));
    }
    return size;
}

TEST(PlayingResolution, FullViewWhileFramesRenderInTime)
{
    TPlayingResolution resolution(30);
    EXPECT_EQ(resolution.WhilePlaying(Full), Full) << "before any frame: the full view";
    EXPECT_EQ(PlayFrames(resolution, 50, 0.020), Full);  // 20 ms of a 33 ms frame
    EXPECT_EQ(resolution.Step(), 0);
}

TEST(PlayingResolution, StepsDownAtOnceToWhatRendersInTime)
{
    const struct {
        int Fps;
        double FullSeconds;  // what a full frame takes
        QSize Expected;
    } cases[] = {
        {30, 0.040, {1440, 810}},   // 3/4: 22.5 ms within 80 % of 33 ms
        {30, 0.100, {960, 540}},    // 1/2: 25 ms
        {30, 0.300, {480, 270}},    // 1/4: 18.8 ms; 3/8 would take 42 ms
        {60, 0.090, {720, 405}},    // 3/8: 12.7 ms of 16.7 ms
        {24, 0.030, {1920, 1080}},  // 30 ms is in time at 24 frames a second
        {30, 50.0, {240, 135}},     // never below the smallest step
    };
    for (const auto& c : cases) {
        TPlayingResolution resolution(c.Fps);
        resolution.Rendered(FullPixels, c.FullSeconds);  // the paused full frame
        EXPECT_EQ(resolution.WhilePlaying(Full), c.Expected) << c.FullSeconds << " s at " << c.Fps << " frames/s";
        EXPECT_EQ(PlayFrames(resolution, 30, c.FullSeconds), c.Expected) << c.FullSeconds << " s: it stays";
    }
}

TEST(PlayingResolution, StepsBackUpOneStepAtATimeWithRoomToSpare)
{
    TPlayingResolution resolution(30);
    EXPECT_EQ(PlayFrames(resolution, 20, 0.300), QSize(480, 270));
    // The terrain gets cheaper (the camera looks at the sky): one step at a time back to full.
    std::vector<int> steps;
    for (int i = 0; i < 40; ++i) {
        PlayFrames(resolution, 1, 0.010);
        if (steps.empty() || steps.back() != resolution.Step()) steps.push_back(resolution.Step());
    }
    EXPECT_EQ(steps, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(PlayingResolution, DoesNotSwingBetweenTwoSteps)
{
    // Frames whose cost wavers by 15 % about what 3/4 of the view can just take: it may step down
    // once, and then stays, where stepping up whenever the larger step fits would swing each frame.
    TPlayingResolution resolution(30);
    PlayFrames(resolution, 10, 0.047);
    ASSERT_EQ(resolution.Step(), 1);
    int changes = 0, last = resolution.Step();
    for (int i = 0; i < 120; ++i) {
        PlayFrames(resolution, 1, i % 2 == 0 ? 0.047 * 1.15 : 0.047 * 0.85);
        if (resolution.Step() != last) ++changes;
        last = resolution.Step();
    }
    EXPECT_LE(changes, 1);
}

TEST(PlayingResolution, OneSlowFrameDoesNotThrowIt)
{
    TPlayingResolution resolution(30);
    PlayFrames(resolution, 20, 0.010);
    resolution.Rendered(FullPixels, 0.045);  // one frame of 45 ms among frames of 10 ms
    EXPECT_EQ(resolution.WhilePlaying(Full), Full);
    resolution.Rendered(FullPixels, -1);  // nonsense is ignored
    resolution.Rendered(0, 1);
    EXPECT_EQ(resolution.WhilePlaying(Full), Full);
}

}  // namespace
