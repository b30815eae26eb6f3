/*
 * Converts sun angles to a world direction, and a local solar time to sun angles. SolarPosition
 * turns the date and hour into a fractional year, takes the declination and the equation of time
 * from it, then solves for altitude and azimuth through the hour angle. Both functions measure
 * azimuth clockwise from north in degrees, so a computed position can go straight into
 * SunDirection.
 */
#include "render/sun.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Radian = std::numbers::pi / 180.0;

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Counts from 1: 1 March 2000 gives 1 + 31 + 29 = 61.
int DayOfYear(const TSolarTime& time)
{
    int day = time.Day;
    for (int month = 1; month < time.Month; ++month) day += DaysInMonth(time.Year, month);
    return day;
}

}  // namespace

TVector3 SunDirection(double azimuthDegrees, double altitudeDegrees)
{
    const double azimuth = azimuthDegrees * Radian, altitude = altitudeDegrees * Radian;
    // North is -Z and east +X.
    return {std::sin(azimuth) * std::cos(altitude), std::sin(altitude), -std::cos(azimuth) * std::cos(altitude)};
}

int DaysInMonth(int year, int month)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range has 0 days and must not reach the table's index.
    if (month < 1 || month > 12) return 0;
    return Days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

TSunPosition SolarPosition(const TSolarTime& time, double latitudeDegrees)
{
    const double hours = time.Hour + time.Minute / 60.0;
    const double yearDays = IsLeapYear(time.Year) ? 366.0 : 365.0;
    // The fractional year, in radians.
    const double g = 2 * std::numbers::pi / yearDays * (DayOfYear(time) - 1 + (hours - 12) / 24);
    const double equationOfTimeMinutes = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                                   0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
    const double declination = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
                               0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    const double trueSolarMinutes = hours * 60 + equationOfTimeMinutes;
    // The sun moves one degree in 4 minutes: 720 true solar minutes give 0, 1080 give 90 degrees,
    // west of the meridian.
    const double hourAngle = (trueSolarMinutes / 4 - 180) * Radian;
    const double latitude = latitudeDegrees * Radian;

    const double sinAltitude =
        std::sin(latitude) * std::sin(declination) + std::cos(latitude) * std::cos(declination) * std::cos(hourAngle);
    TSunPosition position;
    // Rounding can push the sine just past 1, where asin would return NaN.
    position.Altitude = std::asin(std::clamp(sinAltitude, -1.0, 1.0)) / Radian;
    // From south, positive westwards; turned to clockwise from north.
    const double fromSouth = std::atan2(std::sin(hourAngle), std::cos(hourAngle) * std::sin(latitude) -
                                                                 std::tan(declination) * std::cos(latitude));
    // atan2 gives -180 to 180, so a sun due south (0) becomes 540 and wraps to 180.
    position.Azimuth = std::fmod(fromSouth / Radian + 180.0 + 360.0, 360.0);
    return position;
}
