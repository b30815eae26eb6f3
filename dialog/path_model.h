// The path being edited in the script generator dialog, with every operation that works on it.
//
// TCreatePath (dialog/makepath) owns one TPathModel and forwards its events to it; the model reads
// and changes the dialog only through TPathControls, draws on the plan view through TPlanCanvas,
// builds the profile in the chart model TXYGraph and asks the user through TUiPrompts. None of these
// needs a window, so the model is tested without one.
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

#include "dialog/path_types.h"

class TTerrainGrid;
class TPathControls;
class TPlanCanvas;
class TXYGraph;
class TUiPrompts;

class TPathModel {
public:
    TPathModel(TTerrainGrid& terrain, TPathControls& controls, TPlanCanvas& canvas, TXYGraph& graph,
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
    void ToggleSelection();
    void ToggleLine(const TPathPoint& from, const TPathPoint& to);

    // --- the height profile (profile.cpp) ---

    // Series appearance of the profile chart, set once by FormCreate.
    void SetUpProfileSeries();
    void RebuildProfile(bool Full);
    void FlightGraphMouseDown(TMouseButton button, int X, int Y);
    void FlightGraphMouseMove(int X, int Y);
    void FlightGraphMouseUp();

    // --- generation (generation.cpp) ---

    void GeneratePath();
    void GenerateFlight();
    int GetStepsPerSpan() const;
    void SplinePlanPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList);
    void SplineHeightPass(uint16_t N, const TPathPoint* points, uint16_t s, bool viewList);
    void StoreFrame(double offsetX, double offsetZ, double X, double Z);
    static double BSplineValue(double t, float p0, float p1, float p2, float p3);
    void GenerateOutPanorama();
    void GenerateInPanorama();

    // --- script files (script_file.cpp) ---

    void SaveClick();
    void LoadClick();
    // The steps after the file dialog, for a chosen file name.
    void SaveScript(const std::string& fileName);
    void LoadScript(const std::string& fileName);

    // --- the path state; public so that the dialog and the tests read it directly ---

    bool FMouseDown = false;
    bool FEditTarget = false;
    TPathPoint FControlPoints[MaxPathPoints + 1] = {};  // 1-based; entry 0 unused
    TPathPoint FViewPoints[MaxPathPoints + 1] = {};     // 1-based; entry 0 unused
    int32_t FPointCount = 0;
    int32_t FSelected = 0;
    std::unique_ptr<TScriptFrame[]> FFrames;  // FrameCapacity frames, allocated once by FormCreate
    int32_t FLastFrame = 0;
    int32_t FPathType = ptFlight;
    int32_t FMaxPoints = 32;
    int32_t FMinPoints = 4;
    int32_t FStepsPerSpan = 0;
    int32_t FGraphPoint = 0;
    double FGraphPointX = 0.0;
    bool FDragCamera = false;
    bool FDragTarget = false;
    bool FPointMoved = false;
    double FProfileDist = -1.0;
    double FProfileHeight = 0.0;

    TTerrainGrid& Terrain;
    TPathControls& Controls;
    TPlanCanvas& Canvas;
    TXYGraph& FlightGraph;
    TUiPrompts& Prompts;

private:
    void PushHeightPoint(double segmentLength);
    void SampleSegment(double prevX, double prevZ, const TPathPoint& to, double length);
    void SetGraphHeight(int series, TPathPoint* points, int Y);

    // RebuildProfile's running values, read by PushHeightPoint.
    double ProfileRunDist = 0.0;
    double ProfileGround = 0.0;
    bool ProfileGroundKnown = false;  // a terrain height has been sampled in this rebuild
};
