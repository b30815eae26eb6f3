// How far along its curve a flight has come at each moment: at a cruising speed, eased from rest at
// the start and back to rest at the end. In an ease the speed follows the quintic smootherstep of
// time, v = V (6x^5 - 15x^4 + 10x^3) with x the share of the ease gone by (run backwards at the end):
// speed, acceleration and jerk (the change of acceleration) are all zero at rest and at cruise and
// continuous between, so the camera neither jolts when it starts and stops nor when it reaches its
// speed. Each ease covers half the distance the cruising speed would in that time.
#pragma once

class TSpeedProfile {
public:
    // A flight of `length` in `duration` seconds with an ease of `ease` seconds (0: none) at either
    // end. An ease longer than half the duration is cut to half of it: the flight then speeds up to
    // the middle and slows down from there.
    TSpeedProfile(double length, double duration, double ease);

    double Length() const { return FLength; }
    double Duration() const { return FDuration; }
    double Ease() const { return FEase; }
    // The speed between the eases: Length / (Duration - Ease).
    double CruiseSpeed() const { return FCruise; }

    // The distance come at `seconds` from the start: 0 before it, Length after the end.
    double DistanceAt(double seconds) const;
    double SpeedAt(double seconds) const;

private:
    double FLength, FDuration, FEase, FCruise;
};

// A flight timed for a frame rate: frame m (0 to FrameCount - 1) is shown at m / Fps, and the last
// frame's target looks where the flight is at FrameCount / Fps, its end.
struct TFlightTiming {
    int Fps;
    int FrameCount;
    TSpeedProfile Profile;
};

// The flight of `length` that lasts about `seconds` at `fps`, with eases of `ease` seconds: its frame
// count is the nearest whole number of frames, at least 1 and enough for both eases, and its
// duration that count's, so that the cruising speed gives way a little (by less than half a frame's
// time over the flight) rather than the last step. `seconds` * fps must fit in an int.
TFlightTiming TimeFlight(double length, double seconds, double ease, int fps);
