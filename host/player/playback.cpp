#include "host/player/playback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TPlayback::TPlayback(std::vector<TScriptFrame> frames, int firstNumber)
    : FFrames(std::move(frames)), FFirstNumber(firstNumber)
{}

void TPlayback::TogglePlaying()
{
    FPlaying = !FPlaying && Count() > 1;
}

void TPlayback::Step(int delta)
{
    Seek(FCurrent + delta);
}

void TPlayback::Seek(int index)
{
    FCurrent = std::clamp(index, 0, std::max(0, Count() - 1));
}

void TPlayback::Tick()
{
    if (FPlaying) FCurrent = FCurrent + 1 < Count() ? FCurrent + 1 : 0;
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
