// The player window's layout arithmetic: the frame fitted into the view with bars, the frame a slider
// position stands for, and a window placed beside another on the screen.
#include "host/player/view_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewLayout, FrameKeepsItsRatioWithBarsBesideOrAbove)
{
    const struct {
        const char* Name;
        QSize View, Frame;
        QRect Expected;
    } cases[] = {
        {"same ratio: no bars", {640, 360}, {1920, 1080}, {0, 0, 640, 360}},
        {"wider view: bars beside", {800, 360}, {640, 360}, {80, 0, 640, 360}},
        {"taller view: bars above and below", {640, 600}, {640, 360}, {0, 120, 640, 360}},
        {"4:3 frame in a wide view", {1000, 300}, {400, 300}, {300, 0, 400, 300}},
        {"odd room splits with the extra pixel after", {641, 360}, {16, 9}, {0, 0, 640, 360}},
        {"rounded to the nearest pixel", {100, 100}, {3, 2}, {0, 16, 100, 67}},
        {"a tall frame", {400, 400}, {9, 16}, {87, 0, 225, 400}},
        {"never empty", {1000, 1}, {1, 1000}, {499, 0, 1, 1}},
        {"an empty view is one pixel", {0, 0}, {640, 360}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const QRect fitted = FittedFrame(c.View, c.Frame);
        EXPECT_EQ(fitted, c.Expected) << c.Name;
    }
}

TEST(ViewLayout, SliderPositionGoesToTheFrameUnderIt)
{
    // A groove 10 to 210 pixels, a handle 20 long: its centre runs from 20 to 200, 180 pixels.
    const TSliderTrack track{10, 200, 20};
    const struct {
        int Position, Count, Frame;
    } cases[] = {
        {20, 61, 0},   {200, 61, 60}, {110, 61, 30},   {113, 61, 31},    // 3 pixels a frame
        {111, 61, 30}, {0, 61, 0},    {500, 61, 60},   {-40, 61, 0},     // held to the ends
        {65, 5, 1},    {64, 5, 1},    {66, 5, 1},      {155, 5, 3},      // 45 pixels a frame
        {110, 1, 0},   {110, 0, 0},   {164, 721, 576}, {165, 721, 580},  // 721 frames: 4 a pixel
    };
    for (const auto& c : cases)
        EXPECT_EQ(SliderFrameAt(c.Position, track, c.Count), c.Frame) << c.Position << " of " << c.Count;
    // Every frame's handle centre goes to that frame.
    for (int frame = 0; frame < 61; ++frame) EXPECT_EQ(SliderFrameAt(20 + 3 * frame, track, 61), frame);
    EXPECT_EQ(SliderFrameAt(50, TSliderTrack{10, 20, 20}, 61), 0) << "a groove no longer than its handle";
}

TEST(ViewLayout, WindowGoesBesideTheOtherWithinTheScreen)
{
    const QRect screen(0, 0, 1600, 900);
    const QSize preferred(700, 400), minimum(300, 200);
    const struct {
        const char* Name;
        QRect Beside;
        QRect Expected;
    } cases[] = {
        {"room to the right", {100, 50, 600, 500}, {708, 50, 700, 400}},
        {"less room to the right: narrower", {100, 50, 1000, 500}, {1108, 50, 492, 400}},
        {"no room right: to the left", {800, 50, 700, 500}, {92, 50, 700, 400}},
        {"no room right, some left", {400, 50, 1100, 500}, {0, 50, 392, 400}},
        {"no room either side: below", {200, 50, 1300, 500}, {200, 558, 700, 342}},
        {"no room either side, more above: above", {200, 450, 1300, 400}, {200, 42, 700, 400}},
        {"no room either side, little above: shorter", {150, 300, 1300, 560}, {150, 0, 700, 292}},
        {"no room anywhere: over the right", {200, 150, 1300, 600}, {900, 150, 700, 400}},
        {"low on the screen: held within it", {100, 700, 600, 150}, {708, 500, 700, 400}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceBeside(screen, c.Beside, preferred, minimum), c.Expected) << c.Name;
    // The dialog centred on a 1280x1024 screen leaves too little room beside it: below, clear of it.
    EXPECT_EQ(PlaceBeside(QRect(0, 0, 1280, 1024), QRect(373, 242, 514, 460), preferred, QSize(400, 200)),
              QRect(373, 710, 700, 314));
    // A screen that is not at the origin, smaller than the window.
    EXPECT_EQ(PlaceBeside(QRect(1600, 0, 640, 300), QRect(1650, 0, 540, 200), preferred, minimum),
              QRect(1600, 0, 640, 300));
}

}  // namespace
