// The resolution the player window renders at while it plays: the full view where a frame renders in
// a frame's time, fewer pixels where it does not (a large grid, a large window), so that playing keeps
// its frame rate. Paused or stepping, the window renders the full view. Fed with how long frames took,
// without a clock of its own.
#pragma once

#include <QSize>
#include <cstdint>
#include <iterator>

class TPlayingResolution {
public:
    // The steps it renders at, as a fraction of the full width and height.
    static constexpr double Scales[] = {1, 0.75, 0.5, 0.375, 0.25, 0.1875, 0.125};
    static constexpr int Steps = int(std::size(Scales));

    // `fps`: the frames a second playing is to keep.
    explicit TPlayingResolution(int fps);

    // A frame of `pixels` took `seconds` to render.
    void Rendered(int64_t pixels, double seconds);

    // The size to render the next frame of a full view of `full` at while playing: the step that is
    // expected to render within most of a frame's time, stepping down as soon as frames take too long
    // and back up only where the larger step is expected to take well under the time, so that it does
    // not swing between two steps.
    QSize WhilePlaying(QSize full);

    // The step chosen last (0: the full view).
    int Step() const { return FStep; }

private:
    double ExpectedSeconds(int64_t fullPixels, int step) const;

    double FFrameSeconds;
    double FSecondsPerPixel = 0;  // a running average; 0 before the first frame
    int FStep = 0;
};
