#include "flight/speed_profile.h"

#include <algorithm>
#include <cmath>

namespace {

// Smootherstep, the speed's share of cruise x of the way through an ease.
double EaseSpeed(double x)
{
    return x * x * x * (x * (6 * x - 15) + 10);
}

// Its integral from 0: the distance come in an ease, as a share of cruise speed x ease time. 1/2 at
// x = 1.
double EaseDistance(double x)
{
    return x * x * x * x * (x * (x - 3) + 2.5);
}

}  // namespace

TSpeedProfile::TSpeedProfile(double length, double duration, double ease)
    : FLength(length), FDuration(duration), FEase(std::clamp(ease, 0.0, duration / 2)),
      FCruise(duration > 0 ? length / (duration - FEase) : 0.0)
{}

double TSpeedProfile::DistanceAt(double seconds) const
{
    if (!(seconds > 0)) return 0.0;
    if (seconds >= FDuration) return FLength;
    if (seconds < FEase) return FCruise * FEase * EaseDistance(seconds / FEase);
    const double left = FDuration - seconds;
    if (left < FEase) return FLength - FCruise * FEase * EaseDistance(left / FEase);
    return FCruise * (FEase / 2 + (seconds - FEase));
}

double TSpeedProfile::SpeedAt(double seconds) const
{
    if (!(seconds > 0) || seconds >= FDuration) return 0.0;
    if (seconds < FEase) return FCruise * EaseSpeed(seconds / FEase);
    const double left = FDuration - seconds;
    if (left < FEase) return FCruise * EaseSpeed(left / FEase);
    return FCruise;
}

TFlightTiming TimeFlight(double length, double seconds, double ease, int fps)
{
    const double nearest = std::round(seconds * fps);
    const double forEases = std::ceil(2 * ease * fps);
    const int frames = static_cast<int>(std::max({1.0, nearest, forEases}));
    return TFlightTiming{fps, frames, TSpeedProfile(length, double(frames) / fps, ease)};
}
