// Creation, Reset, the path-type selectors and the point-height rules of the path model.
#include "dialog/path_model.h"

#include <algorithm>
#include <new>

#include "chart/xy_graph.h"
#include "dialog/path_controls.h"
#include "dialog/ui_prompts.h"
#include "terrain/terrain_grid.h"
#include "util/alloc_seam.h"

TPathModel::TPathModel(TTerrainGrid& terrain, TPathControls& controls, TPlanCanvas& canvas, TXYGraph& graph,
                       TUiPrompts& prompts)
    : Terrain(terrain), Controls(controls), Canvas(canvas), FlightGraph(graph), Prompts(prompts)
{
}

TPathModel::~TPathModel() = default;

bool TPathModel::FormCreate()
{
    // The frame buffer, once for the dialog's whole life. Zeroed, so that a script saved before
    // any generation wrote its frames holds zeros rather than whatever the memory held.
    if (!AllocationMustFail("frames")) FFrames.reset(new (std::nothrow) TScriptFrame[FrameCapacity]());
    if (!FFrames) {
        Prompts.ShowMessage("Cannot allocate memory for animation script", TMessageIcon::Warning);
        return false;
    }
    // No frames yet, and no press under way.
    FLastFrame = 0;
    FMouseDown = false;
    // The profile chart's series: 1 the terrain profile, 2 the camera heights, 3 the target heights.
    SetUpProfileSeries();
    // No chart drag, a flight with its point limits, and no profile sample yet.
    FDragCamera = false;
    FPathType = ptFlight;
    FMinPoints = 4;
    FMaxPoints = 32;
    FProfileDist = -1.0;
    return true;
}

void TPathModel::ResetPathClick()
{
    FSelected = 0;
    FPointCount = 0;
    Controls.SetGenerateEnabled(false);
    FLastFrame = 0;
    for (int series = 1; series <= 3; ++series) FlightGraph.ClearSeries(series);
    FProfileDist = -1.0;
    Controls.RepaintDialog();
}

void TPathModel::FlightRadioClick()
{
    FPathType = ptFlight;
    FMinPoints = 4;
    FMaxPoints = 32;
    ResetPathClick();
}

void TPathModel::PanoramaRadioClick()
{
    FPathType = ptOutPanorama;
    FMinPoints = 1;
    FMaxPoints = 1;
    ResetPathClick();
}

void TPathModel::SetPointHeights(int i)
{
    if (i < 1 || i > MaxPathPoints) return;  // there is no such pair
    const double h = TerrainHeightUnder(i);
    FControlPoints[i].Y = static_cast<float>(Controls.HeightValue() + h);
    FViewPoints[i].Y = static_cast<float>(Controls.HeightValue() + h);
}

void TPathModel::SetPanoramaCameraHeight()
{
    if (!FFrames) return;
    const int last = std::min(FLastFrame, LastFrameIndex);
    for (int k = 0; k <= last; ++k)
        FFrames[k].CameraY = static_cast<float>(Controls.HeightValue() + static_cast<double>(FControlPoints[1].Y));
}

double TPathModel::TerrainHeightAt(int px, int pz) const
{
    return Terrain.HeightUnder(px, pz);
}

double TPathModel::TerrainHeightUnder(int index) const
{
    if (index < 1 || index > MaxPathPoints) return 0.0;
    return Terrain.HeightUnder(FControlPoints[index].X, FControlPoints[index].Z);
}
