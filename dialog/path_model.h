// The path being edited in the script generator dialog, with every operation that works on it.
//
// TCreatePath (dialog/makepath) owns one TPathModel and forwards its events to it; the model reads
// and changes the dialog only through TPathControls, draws on the plan view through TPlanCanvas,
// builds the profile in the chart model TXYGraph and asks the user through TUiPrompts. None of these
// needs a window, so the model is tested without one.
//
// The path itself is a TPathState value that changes only through its verbs; the frames and what
// the editors keep between events are private fields named as in the design (FLastFrame,
// FMouseDown, ...). Only the path and the frames are read from outside (LastFrame(), Frames()); what
// the editors keep shows in what they do next, on the plan view and the chart.
//
// The operations live in one file each by concern:
//   path_model.cpp   creation, Reset, the path-type selectors, the point-height rules, terrain lookups
//   plan_view.cpp    the plan-view overlay and its press, move and release handlers
//   profile.cpp      the height profile chart and its drag handlers
//   generation.cpp   the flight B-splines, the panorama and the generate command
//   script_file.cpp  saving and loading animation scripts
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/path_state.h"
#include "dialog/path_types.h"

class TPlanMapping;
class TPathControls;
class TPlanCanvas;
class TXYGraph;
class TUiPrompts;

class TPathModel {
public:
    TPathModel(TPlanMapping& terrain, TPathControls& controls, TPlanCanvas& canvas, TXYGraph& graph,
               TUiPrompts& prompts);
    ~TPathModel();
    TPathModel(const TPathModel&) = delete;
    TPathModel& operator=(const TPathModel&) = delete;

    // --- creation, Reset and the point-height rules (path_model.cpp) ---

    // Allocates the frame buffer and sets up the path state and the chart's series. Returns false,
    // after the warning "Cannot allocate memory for animation script", when the buffer cannot be had:
    // the dialog must then not be opened for editing.
    bool FormCreate();
    void ResetPathClick();
    void FlightRadioClick();
    void PanoramaRadioClick();
    // Both heights of pair i := terrain under control point i + Height value.
    void SetPointHeights(int i);
    // CameraY of frames 0..FLastFrame := Height value + FControlPoints[1].Y.
    void SetPanoramaCameraHeight();

    // Elevation under an integer plan-view pixel, 0.0 outside the grid.
    double TerrainHeightAt(int px, int pz) const;
    // Elevation under camera control point Index (1..32), 0.0 outside the grid.
    double TerrainHeightUnder(int index) const;

    // --- the plan-view editor (plan_view.cpp) ---

    void PathBoxPaint();
    void PathBoxMouseDown(TMouseButton button, const TShiftState& state, int X, int Y);
    void PathBoxMouseMove(int X, int Y);
    void PathBoxMouseUp();
    // Inverts the marks of the selected pair: its square and the lines that meet it.
    void ToggleSelection();

    // --- the height profile (profile.cpp) ---

    void RebuildProfile(bool Full);
    void FlightGraphMouseDown(TMouseButton button, int X, int Y);
    void FlightGraphMouseMove(int X, int Y);
    void FlightGraphMouseUp();

    // --- generation (generation.cpp) ---

    void GeneratePath();
    void GenerateFlight();
    int GetStepsPerSpan() const;
    static double BSplineValue(double t, float p0, float p1, float p2, float p3);
    void GenerateOutPanorama();
    void GenerateInPanorama();

    // --- script files (script_file.cpp) ---

    void SaveClick();
    void LoadClick();
    // The steps after the file dialog, for a chosen file name.
    void SaveScript(const std::string& fileName);
    void LoadScript(const std::string& fileName);

    // --- the state: the path, changed only through its verbs, and, read only, generation's frames ---

    TPathState& Path() { return FPathState; }
    const TPathState& Path() const { return FPathState; }
    const TPathPoint* ControlPoints() const { return FPathState.ControlPoints(); }  // 1-based
    const TPathPoint* ViewPoints() const { return FPathState.ViewPoints(); }        // 1-based
    int32_t PointCount() const { return FPathState.PointCount(); }
    int32_t Selected() const { return FPathState.Selected(); }
    int32_t PathType() const { return FPathState.PathType(); }
    int32_t MaxPoints() const { return FPathState.MaxPoints(); }
    int32_t MinPoints() const { return FPathState.MinPoints(); }
    // FrameCapacity frames, allocated once by FormCreate; null before it (or when it failed).
    const TScriptFrame* Frames() const { return FFrames.get(); }
    int32_t LastFrame() const { return FLastFrame; }

private:
    TPlanMapping& FTerrain;
    TPathControls& FControls;
    TPlanCanvas& FCanvas;
    TXYGraph& FFlightGraph;
    TUiPrompts& FPrompts;

    TPathState FPathState;

    // Generation's frames.
    std::unique_ptr<TScriptFrame[]> FFrames;
    int32_t FLastFrame = 0;
    int32_t FStepsPerSpan = 0;

    // The plan-view editor's press.
    bool FMouseDown = false;
    bool FEditTarget = false;
    bool FPointMoved = false;

    // The profile chart's drag and RebuildProfile's pending height point.
    int32_t FGraphPoint = 0;
    double FGraphPointX = 0.0;
    bool FDragCamera = false;
    bool FDragTarget = false;
    double FProfileDist = -1.0;
    double FProfileHeight = 0.0;

    void ToggleLine(const TPathPoint& from, const TPathPoint& to);

    // Series appearance of the profile chart, set once by FormCreate.
    void SetUpProfileSeries();
    void PushHeightPoint(double segmentLength);
    void SampleSegment(double prevX, double prevZ, const TPathPoint& to, double length);
    // Moves the grabbed chart point of `series` to row Y and stores its height in the camera's list
    // (camera true) or the target's.
    void SetGraphHeight(int series, bool camera, int Y);

    void SplinePlanPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList);
    void SplineHeightPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList);
    void StoreFrame(double offsetX, double offsetZ, double X, double Z);

    // RebuildProfile's running values, read by PushHeightPoint.
    double FProfileRunDist = 0.0;
    double FProfileGround = 0.0;
    bool FProfileGroundKnown = false;  // a terrain height has been sampled in this rebuild
};
