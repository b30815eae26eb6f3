/*
 * Picks from a flight check the figures worth a warning and words them for the user. WarningLines
 * gives full sentences and WarningCounts a short summary; both take their counts from the same two
 * helpers and apply the same conditions, so they cannot disagree.
 */
#include "flight/flight_warnings.h"

#include "flight/export_text.h"

namespace {

std::string OutsideCount(const TFlightWarnings& warnings)
{
    return std::to_string(warnings.OutsideTerrain) + " of " + std::to_string(warnings.Frames) + " cameras";
}

std::string UnderGroundCount(const TFlightWarnings& warnings)
{
    return FrameCount(FramesIn(warnings.UnderGround)) + " with the camera under the ground";
}

}  // namespace

TFlightWarnings FlightWarningsOf(const TFlightCheck& check)
{
    TFlightWarnings warnings;
    warnings.Frames = static_cast<int>(check.Frames.size());
    warnings.OutsideTerrain = check.FramesOutsideGrid;
    warnings.UnderGround = check.CameraBelowGround;
    return warnings;
}

TFlightWarnings FlightWarningsOf(const TFlightCheck& scriptFrames, const TFlightCheck& newFrames)
{
    // Frames and OutsideTerrain both stay those of the script, so MostlyOutside compares counts of
    // one flight even when the new one has another number of frames.
    TFlightWarnings warnings = FlightWarningsOf(scriptFrames);
    warnings.UnderGround = newFrames.CameraBelowGround;
    return warnings;
}

std::vector<std::string> WarningLines(const TFlightWarnings& warnings, const std::string& terrain, int firstNumber)
{
    std::vector<std::string> lines;
    // Exactly half is not enough: of 160 cameras, 80 outside give no line and 81 do.
    if (warnings.MostlyOutside())
        lines.push_back(OutsideCount(warnings) + " lie outside " + terrain +
                        ": is this the terrain the script was made on? (give the terrain options it was made on)");
    if (!warnings.UnderGround.empty())
        lines.push_back(UnderGroundCount(warnings) + ": " + RunsText(warnings.UnderGround, firstNumber));
    return lines;
}

std::string WarningCounts(const TFlightWarnings& warnings)
{
    std::string counts;
    if (warnings.MostlyOutside()) counts = OutsideCount(warnings) + " outside the terrain";
    // The comma is added only when the first part is present, so either warning can stand alone.
    if (!warnings.UnderGround.empty()) counts += (counts.empty() ? "" : ", ") + UnderGroundCount(warnings);
    return counts;
}
