/*
 * Keeps the current frame index and moves it by hand or by elapsed time. Playing by time counts
 * from FStart, which TogglePlaying and Seek set to the current frame, so a caller must restart its
 * clock along with them. ClearanceText stands apart and puts a height difference into words.
 */
#include "host/player/playback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TPlayback::TPlayback(std::vector<TScriptFrame> frames, int firstNumber)
    : FFrames(std::move(frames)), FFirstNumber(firstNumber)
{}

void TPlayback::TogglePlaying()
{
    // A flight of fewer than two frames stays paused.
    FPlaying = !FPlaying && Count() > 1;
    FStart = FCurrent;
}

void TPlayback::Step(int delta)
{
    Seek(FCurrent + delta);
}

void TPlayback::Seek(int index)
{
    // An empty flight gives index 0, for which Frame must not be called.
    FCurrent = std::clamp(index, 0, std::max(0, Count() - 1));
    FStart = FCurrent;
}

void TPlayback::Tick()
{
    if (FPlaying) FCurrent = FCurrent + 1 < Count() ? FCurrent + 1 : 0;
}

void TPlayback::PlayTo(double seconds, int fps)
{
    if (!FPlaying || Count() < 1 || !(seconds >= 0)) return;
    // A frame is due at its moment exactly, not a rounding error later.
    const double frames = std::floor(seconds * std::max(1, fps) + 1e-9);
    // From index 8 of 10 frames, 0.1 s at 30 fps is 3 along: (8 + 3) % 10 = 1. The remainder is
    // taken as a double because a long run's count may not fit an int.
    const int along = int(std::fmod(frames, double(Count())));
    FCurrent = (FStart + along) % Count();
}

std::string ClearanceText(const TGround& ground, const TScriptFrame& frame)
{
    const std::optional<double> height = ground.HeightAt(frame.CameraX, frame.CameraZ);
    if (!height) return "outside the grid";
    const double clearance = frame.CameraY - *height;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, std::abs(clearance), std::chars_format::fixed, 1).ptr;
    return std::string(text, end) + (clearance < 0 ? " below the ground" : " above the ground");
}
