/*
 * Changes the path's point arrays, count and selection in place. Indices are checked against the
 * arrays' fixed size, not the count, so a pair above the count can still be moved or selected.
 */
#include "dialog/path_state.h"

#include <algorithm>

namespace {
bool IsPair(int i)
{
    return i >= 1 && i <= MaxPathPoints;
}
}  // namespace

int TPathState::AppendPair(float x, float z)
{
    // A loaded script can leave the count above FMaxPoints, hence >=; the second test protects the
    // arrays, as SelectType stores whatever limit it is given.
    if (FPointCount >= FMaxPoints || FPointCount >= MaxPathPoints) return 0;
    const int added = ++FPointCount;
    MoveControlPoint(added, x, z);
    MoveViewPoint(added, x, z);
    FSelected = added;
    return added;
}

void TPathState::Grab(int i)
{
    if (IsPair(i)) FSelected = i;
}

void TPathState::MoveControlPoint(int i, float x, float z)
{
    if (!IsPair(i)) return;
    FControlPoints[i].X = x;
    FControlPoints[i].Z = z;
}

void TPathState::MoveViewPoint(int i, float x, float z)
{
    if (!IsPair(i)) return;
    FViewPoints[i].X = x;
    FViewPoints[i].Z = z;
}

void TPathState::SetControlHeight(int i, float y)
{
    if (IsPair(i)) FControlPoints[i].Y = y;
}

void TPathState::SetViewHeight(int i, float y)
{
    if (IsPair(i)) FViewPoints[i].Y = y;
}

void TPathState::Reset()
{
    FSelected = 0;
    FPointCount = 0;
}

void TPathState::SelectType(int32_t pathType, int32_t minPoints, int32_t maxPoints)
{
    FPathType = pathType;
    FMinPoints = minPoints;
    FMaxPoints = maxPoints;
}

void TPathState::ReplaceFromScript(const TScriptPath& script)
{
    FPathType = script.PathType;
    FPointCount = std::clamp(script.PointCount, 0, MaxPathPoints);
    // Script entry 0 becomes pair 1. The clamp above bounds both copies: a count of 40 copies 32
    // pairs, -3 none.
    std::copy_n(script.ControlPoints.begin(), FPointCount, FControlPoints + 1);
    std::copy_n(script.ViewPoints.begin(), FPointCount, FViewPoints + 1);
}
