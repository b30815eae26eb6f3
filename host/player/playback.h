// What the player window shows, without the window: the current frame, playing or paused, and the
// caption of a frame (its number and the camera's clearance above the ground).
#pragma once

#include <string>
#include <vector>

#include "flight/path_records.h"
#include "grid/ground.h"

class TPlayback {
public:
    // `firstNumber` is the script's number of frames[0].
    TPlayback(std::vector<TScriptFrame> frames, int firstNumber);

    int Count() const { return int(FFrames.size()); }
    int Current() const { return FCurrent; }
    int CurrentNumber() const { return FFirstNumber + FCurrent; }
    int FirstNumber() const { return FFirstNumber; }
    const TScriptFrame& Frame(int index) const { return FFrames[size_t(index)]; }
    const std::vector<TScriptFrame>& Frames() const { return FFrames; }
    bool Playing() const { return FPlaying; }

    void TogglePlaying();
    void Pause() { FPlaying = false; }
    // Steps by `delta` frames, held to the first and the last.
    void Step(int delta);
    void Seek(int index);
    // One tick of playing: the next frame, and after the last the first again.
    void Tick();
    // Playing by the clock: the frame due `seconds` after the last start, seek or step at `fps`
    // frames a second, round from the last to the first. A late clock skips frames, so that the
    // frame rate is kept.
    void PlayTo(double seconds, int fps);

private:
    std::vector<TScriptFrame> FFrames;
    int FFirstNumber;
    int FCurrent = 0;
    int FStart = 0;  // the frame playing by the clock counts from
    bool FPlaying = false;
};

// The camera's clearance above the ground under it, with one decimal ("152.3 above the ground",
// "4.0 below the ground"), or "outside the grid".
std::string ClearanceText(const TGround& ground, const TScriptFrame& frame);
