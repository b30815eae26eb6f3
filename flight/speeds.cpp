/*
 * Matches a speed's text against the table, first row first.
 */
#include "flight/speeds.h"

int StepsPerSpan(std::string_view speed)
{
    for (const TSpeed& row : Speeds)
        if (speed == row.Name) return row.FramesPerSpan;
    return OtherSpeedFramesPerSpan;
}
