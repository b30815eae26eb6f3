// The player window's state without a window: stepping, seeking, playing round, and the clearance
// caption.
#include "host/player/playback.h"

#include <gtest/gtest.h>

namespace {

std::vector<TScriptFrame> Frames(int count)
{
    std::vector<TScriptFrame> frames;
    for (int i = 0; i < count; ++i) frames.push_back({float(i), 100, 0, float(i + 1), 100, 0});
    return frames;
}

TEST(Playback, StepsAndSeeksStayWithinTheFrames)
{
    TPlayback playback(Frames(5), 40);
    const struct {
        const char* Name;
        int Delta;    // a step, or
        int Seek;     // a seek when Delta is 0
        int Current;  // afterwards
    } steps[] = {
        {"back from the first", -1, 0, 0}, {"on", 1, 0, 1},     {"three on", 3, 0, 4},
        {"past the last", 1, 0, 4},        {"seek 2", 0, 2, 2}, {"seek below", 0, -7, 0},
        {"seek above", 0, 99, 4},
    };
    for (const auto& s : steps) {
        if (s.Delta != 0)
            playback.Step(s.Delta);
        else
            playback.Seek(s.Seek);
        EXPECT_EQ(playback.Current(), s.Current) << s.Name;
        EXPECT_EQ(playback.CurrentNumber(), 40 + s.Current) << s.Name;
    }
}

TEST(Playback, PlayingGoesRoundAndPausedStays)
{
    TPlayback playback(Frames(3), 0);
    playback.Tick();
    EXPECT_EQ(playback.Current(), 0) << "paused";
    playback.TogglePlaying();
    ASSERT_TRUE(playback.Playing());
    int seen[5];
    for (int& frame : seen) {
        playback.Tick();
        frame = playback.Current();
    }
    EXPECT_EQ(std::vector<int>(seen, seen + 5), (std::vector<int>{1, 2, 0, 1, 2}));
    playback.TogglePlaying();
    playback.Tick();
    EXPECT_EQ(playback.Current(), 2);

    TPlayback single(Frames(1), 0);
    single.TogglePlaying();
    EXPECT_FALSE(single.Playing()) << "one frame has nothing to play";
}

TEST(Playback, PlayingByTheClockKeepsTheFrameRate)
{
    TPlayback playback(Frames(60), 0);
    playback.PlayTo(5, 30);
    EXPECT_EQ(playback.Current(), 0) << "paused";
    playback.Seek(10);
    playback.TogglePlaying();
    const struct {
        double Seconds;
        int Fps, Current;
    } moments[] = {
        {0, 30, 10},   {0.03, 30, 10},  {1.0 / 30, 30, 11}, {0.5, 30, 25},  // due on its moment exactly
        {0.4, 30, 22}, {1.0, 30, 40},   {1.7, 30, 1},       {5.0, 30, 40},  // round and round
        {1.0, 24, 34}, {0.9, 1000, 10}, {-1, 30, 10},                       // another rate; no time
    };
    for (const auto& m : moments) {
        playback.PlayTo(m.Seconds, m.Fps);
        EXPECT_EQ(playback.Current(), m.Current) << m.Seconds << " s at " << m.Fps;
    }
    // A seek or a step while playing counts from there.
    playback.Seek(50);
    playback.PlayTo(0.2, 30);
    EXPECT_EQ(playback.Current(), 56);
    playback.Step(-6);
    playback.PlayTo(0, 30);
    EXPECT_EQ(playback.Current(), 50);
}

TEST(Playback, ClearanceAboveTheGroundOrOutsideTheGrid)
{
    // 2 x 1 cells over X 0..200, Z 0..100: centres at X 50 (10 m) and 150 (30 m).
    const std::vector<float> heights{10, 30};
    const TGround ground(TGridView{2, 1, heights.data(), 0, 200, 0, 100});
    const struct {
        TScriptFrame Frame;
        const char* Text;
    } cases[] = {
        {{100, 120.25f, 50, 0, 0, 0}, "100.2 above the ground"},  // ground 20 between the centres
        {{150, 25, 50, 0, 0, 0}, "5.0 below the ground"},
        {{250, 100, 50, 0, 0, 0}, "outside the grid"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClearanceText(ground, c.Frame), c.Text);
}

}  // namespace
