// The path being edited: two parallel lists of up to 32 points (the camera's control points and the
// target's view points, pair i at index i of both), how many pairs are in use, the pair the editors
// work on, the path type and the plan view's point limits.
//
// A value with a few verbs: the plan-view editor appends, grabs and moves pairs, the point-height
// rules and the profile set heights, Reset empties the path and loading a script replaces it. Every
// verb keeps the invariants: 0 <= FPointCount <= 32, and FSelected is 0 or an index 1..32.
#pragma once

#include <cstdint>

#include "dialog/path_types.h"
#include "flight/script_codec.h"

class TPathState {
public:
    // 1-based: entries 1..PointCount() are in use; entry 0 is unused, entries above the count may
    // hold old values.
    const TPathPoint* ControlPoints() const { return FControlPoints; }
    const TPathPoint* ViewPoints() const { return FViewPoints; }
    int32_t PointCount() const { return FPointCount; }
    // The pair the plan-view editor works on, 1..32; 0 = none since creation or the last Reset.
    int32_t Selected() const { return FSelected; }
    int32_t PathType() const { return FPathType; }
    int32_t MaxPoints() const { return FMaxPoints; }  // most pairs the plan-view editor may append
    int32_t MinPoints() const { return FMinPoints; }  // pairs at which the editor enables Generate

    // Appends a pair at plan-view (x, z), both points on the same spot (their heights as they were),
    // and selects it. Returns its index, or 0 when the path already holds FMaxPoints (or 32) pairs.
    int AppendPair(float x, float z);
    // Selects pair i (1..32) for the editors; other indices change nothing.
    void Grab(int i);
    // Moves point i of one list to plan-view (x, z); its height stays. Indices outside 1..32 change
    // nothing.
    void MoveControlPoint(int i, float x, float z);
    void MoveViewPoint(int i, float x, float z);
    // The height of point i of one list; indices outside 1..32 change nothing.
    void SetControlHeight(int i, float y);
    void SetViewHeight(int i, float y);
    // No pairs in use and none selected; the stored points, the type and the limits stay.
    void Reset();
    // A path-type selector: the type and the limits of the plan-view editor.
    void SelectType(int32_t pathType, int32_t minPoints, int32_t maxPoints);
    // What loading a script replaces, in one step: the type, the count (kept within 0..32) and pairs
    // 1..count; the pairs beyond the count, the selection and the limits stay. The script's heights and
    // speed belong to the dialog's controls, not to the path.
    void ReplaceFromScript(const TScriptPath& script);

private:
    TPathPoint FControlPoints[MaxPathPoints + 1] = {};  // 1-based; entry 0 unused
    TPathPoint FViewPoints[MaxPathPoints + 1] = {};     // 1-based; entry 0 unused
    int32_t FPointCount = 0;
    int32_t FSelected = 0;
    int32_t FPathType = ptFlight;
    int32_t FMaxPoints = 32;
    int32_t FMinPoints = 4;
};
