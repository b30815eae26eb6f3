/*
 * Stretches heights about a terrain's lowest ground, duplicates a terrain, and finds where the sun
 * stands over it. Exaggerate passes the frames through ExaggerateFrames and then applies the same
 * formula to the grid, so cameras and targets keep their relation to the ground. That order
 * matters, because the frames are checked and scaled against the bounds from before the stretch.
 * ReadSolarTime turns text into a checked time, which SunOverTerrainAt combines with the latitude
 * of the terrain's centre.
 */
#include "host/dem/terrain_look.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "host/dem/geo_transform.h"
#include "host/kit/argument_reader.h"
#include "host/kit/host_error.h"

namespace {

// "3.4e+38": a height in the refusal's words.
std::string Rough(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// One decimal with a point as separator, whatever the locale: -0.26 becomes "-0.3".
std::string Degrees(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

}  // namespace

void Exaggerate(double factor, THostTerrain& terrain, std::vector<TScriptFrame>& frames, int firstNumber)
{
    if (factor == 1) return;
    // The frames are checked and scaled first: a refused factor changes nothing.
    ExaggerateFrames(factor, terrain, frames, firstNumber);
    // The lowest ground maps onto itself, so MinElevation needs no update afterwards. With low 200
    // and factor 2, a cell at 350 rises to 500.
    const double low = terrain.MinElevation;
    float* heights = terrain.Heights.get();
    for (int64_t cell = 0; cell < terrain.CellCount(); ++cell)
        heights[cell] = float(low + (heights[cell] - low) * factor);
    terrain.MaxElevation = low + (terrain.MaxElevation - low) * factor;
}

// `unscaled` has to carry the bounds from before any stretch: its minimum is the fixed point and
// its maximum is what gets checked. Only the frames are changed.
void ExaggerateFrames(double factor, const THostTerrain& unscaled, std::vector<TScriptFrame>& frames, int firstNumber)
{
    if (factor == 1) return;
    const double low = unscaled.MinElevation;
    // Points below the lowest ground move away from it as well: with low 200 and factor 2, a
    // camera at 190 drops to 180.
    auto scaled = [&](double y) { return low + (y - low) * factor; };
    // The grid and the frames are singles: a height beyond their range would become infinite and
    // the rays through it meaningless, so the factor is refused before anything is scaled.
    const auto refuse = [&](const std::string& what, double from) {
        throw THostError("--exaggerate " + Rough(factor) + " takes " + what + " from " + Rough(from) + " to " +
                         Rough(scaled(from)) + ", beyond the largest height the player holds (" +
                         Rough(std::numeric_limits<float>::max()) + ")");
    };
    // The absolute value covers heights pushed far down as well as up. A NaN fails the comparison
    // and is refused too.
    const auto fits = [&](double y) { return std::fabs(scaled(y)) <= std::numeric_limits<float>::max(); };
    // The highest ground answers for the whole grid, as the other cells lie between it and the
    // fixed lowest ground.
    if (!fits(unscaled.MaxElevation)) refuse("the highest ground", unscaled.MaxElevation);
    // This pass only checks; writing waits for the second loop, so a refusal at a late frame
    // leaves the earlier ones untouched.
    for (size_t i = 0; i < frames.size(); ++i) {
        const TScriptFrame& frame = frames[i];
        if (!fits(frame.CameraY)) refuse("the camera of frame " + std::to_string(firstNumber + int(i)), frame.CameraY);
        // TargetY is checked and scaled only for frames that have a target height; in others it is
        // left as it is.
        if (HasTargetHeight(frame) && !fits(frame.TargetY))
            refuse("the target of frame " + std::to_string(firstNumber + int(i)), frame.TargetY);
    }
    for (TScriptFrame& frame : frames) {
        frame.CameraY = float(scaled(frame.CameraY));
        if (HasTargetHeight(frame)) frame.TargetY = float(scaled(frame.TargetY));
    }
}

// Copies the heights into a grid of its own, so changing one terrain leaves the other alone. The
// remaining fields are carried over one by one, so a field added to THostTerrain needs a line here
// too.
std::unique_ptr<THostTerrain> CopyOfTerrain(const THostTerrain& terrain)
{
    auto copy = std::make_unique<THostTerrain>();
    AllocateHeights(*copy, terrain.Width, terrain.Depth);
    std::copy_n(terrain.Heights.get(), terrain.CellCount(), copy->Heights.get());
    copy->CellSizeX = terrain.CellSizeX;
    copy->CellSizeZ = terrain.CellSizeZ;
    copy->MinElevation = terrain.MinElevation;
    copy->MaxElevation = terrain.MaxElevation;
    copy->WorldMinX = terrain.WorldMinX;
    copy->WorldMinZ = terrain.WorldMinZ;
    copy->WorldMaxX = terrain.WorldMaxX;
    copy->WorldMaxZ = terrain.WorldMaxZ;
    copy->FilledCells = terrain.FilledCells;
    copy->VoidsInterpolated = terrain.VoidsInterpolated;
    copy->FlooredCells = terrain.FlooredCells;
    copy->SquaredCells = terrain.SquaredCells;
    copy->OriginX = terrain.OriginX;
    copy->OriginZ = terrain.OriginZ;
    copy->MetresPerMapUnit = terrain.MetresPerMapUnit;
    copy->SpatialReferenceWkt = terrain.SpatialReferenceWkt;
    return copy;
}

TSolarTime ReadSolarTime(const std::string& text)
{
    // YYYY-MM-DD HH:MM, every field its digits alone (no sign); the years the NOAA's series are made for.
    constexpr int FirstYear = 1901, LastYear = 2099;
    TSolarTime time;
    const std::string_view whole = text;
    const auto field = [&](size_t begin, size_t end, int& value) {
        return ReadWholeNumber(whole.substr(begin, end - begin), value);
    };
    // The length is tested first, which keeps the fixed positions after it within the text.
    bool shaped = text.size() == 16 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':';
    for (const size_t at : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15})
        shaped = shaped && at < text.size() && text[at] >= '0' && text[at] <= '9';
    // The month is checked before DaysInMonth is asked about it. Hour and minute need no lower
    // limit, since digits alone cannot give a negative number.
    if (!shaped || !field(0, 4, time.Year) || !field(5, 7, time.Month) || !field(8, 10, time.Day) ||
        !field(11, 13, time.Hour) || !field(14, 16, time.Minute) || time.Month < 1 || time.Month > 12 || time.Day < 1 ||
        time.Day > DaysInMonth(time.Year, time.Month) || time.Hour > 23 || time.Minute > 59)
        throw THostError("--sun-at needs \"YYYY-MM-DD HH:MM\", a date and a local solar time (hours 00 to 23), "
                         "not '" +
                         text + "'");
    // Kept apart from the shape check to give its own message: "1900-06-01 12:00" is well formed
    // but refused here.
    if (time.Year < FirstYear || time.Year > LastYear)
        throw THostError("--sun-at needs a year from " + std::to_string(FirstYear) + " to " + std::to_string(LastYear) +
                         ", the years its solar formula is made for, not '" + text + "'");
    return time;
}

TSunPosition SunOverTerrainAt(const TSolarTime& time, const THostTerrain& terrain)
{
    if (terrain.SpatialReferenceWkt.empty())
        throw THostError("--sun-at needs a terrain with a map projection, to know its latitude; give --sun AZ,ALT "
                         "instead");
    // The middle of the terrain's world rectangle; the height is 0 because only the place on the
    // map matters.
    const TWorldPosition centre{(terrain.WorldMinX + terrain.WorldMaxX) / 2, 0,
                                (terrain.WorldMinZ + terrain.WorldMaxZ) / 2};
    // Only the latitude is used: the time is already local solar time, so the longitude does not
    // enter.
    const TGeoPosition place = ToLongitudeLatitude({centre}, terrain, "--sun-at").front();
    const TSunPosition sun = SolarPosition(time, place.Latitude);
    // An altitude of exactly 0, the sun on the horizon, is refused as well.
    if (sun.Altitude <= 0)
        throw THostError("--sun-at: the sun is below the horizon then over the terrain's centre (altitude " +
                         Degrees(sun.Altitude) + " degrees at latitude " + Degrees(place.Latitude) +
                         "); give a time of day between sunrise and sunset");
    return sun;
}
