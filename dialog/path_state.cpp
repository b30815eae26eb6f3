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
    if (PointCount >= MaxPoints || PointCount >= MaxPathPoints) return 0;
    const int added = ++PointCount;
    MoveControlPoint(added, x, z);
    MoveViewPoint(added, x, z);
    Selected = added;
    return added;
}

void TPathState::Grab(int i)
{
    if (IsPair(i)) Selected = i;
}

void TPathState::MoveControlPoint(int i, float x, float z)
{
    if (!IsPair(i)) return;
    ControlPoints[i].X = x;
    ControlPoints[i].Z = z;
}

void TPathState::MoveViewPoint(int i, float x, float z)
{
    if (!IsPair(i)) return;
    ViewPoints[i].X = x;
    ViewPoints[i].Z = z;
}

void TPathState::SetControlHeight(int i, float y)
{
    if (IsPair(i)) ControlPoints[i].Y = y;
}

void TPathState::SetViewHeight(int i, float y)
{
    if (IsPair(i)) ViewPoints[i].Y = y;
}

void TPathState::Reset()
{
    Selected = 0;
    PointCount = 0;
}

void TPathState::SelectType(int32_t pathType, int32_t minPoints, int32_t maxPoints)
{
    PathType = pathType;
    MinPoints = minPoints;
    MaxPoints = maxPoints;
}

void TPathState::ReplaceFromScript(const TScriptPath& script)
{
    PathType = script.PathType;
    PointCount = std::clamp(script.PointCount, 0, MaxPathPoints);
    std::copy_n(script.ControlPoints.begin(), PointCount, ControlPoints + 1);
    std::copy_n(script.ViewPoints.begin(), PointCount, ViewPoints + 1);
}
