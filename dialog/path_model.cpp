// Creation, Reset, the path-type selectors and the point-height rules of the path model.
#include "dialog/path_model.h"

#include <algorithm>
#include <new>

#include "chart/xy_graph.h"
#include "dialog/path_controls.h"
#include "dialog/ui_prompts.h"
#include "grid/plan_mapping.h"
#include "util/alloc_seam.h"

TPathModel::TPathModel(TPlanMapping& terrain, TPathControls& controls, TPlanCanvas& canvas, TXYGraph& graph,
                       TUiPrompts& prompts)
    : FTerrain(terrain), FControls(controls), FCanvas(canvas), FFlightGraph(graph), FPrompts(prompts)
{}

TPathModel::~TPathModel() = default;

bool TPathModel::FormCreate()
{
    // The frame buffer, once for the dialog's whole life. Zeroed, so that a script saved before
    // any generation wrote its frames holds zeros rather than whatever the memory held.
    if (!AllocationMustFail("frames")) FFrames.reset(new (std::nothrow) TScriptFrame[FrameCapacity]());
    if (!FFrames) {
        FPrompts.ShowMessage("Cannot allocate memory for animation script", TMessageIcon::Warning);
        return false;
    }
    // No frames yet, and no press under way.
    FLastFrame = 0;
    FMouseDown = false;
    // The profile chart's series: 1 the terrain profile, 2 the camera heights, 3 the target heights.
    SetUpProfileSeries();
    // No chart drag, a flight with its point limits, and no profile sample yet.
    FDragCamera = false;
    FPathState.SelectType(ptFlight, 4, 32);
    FProfileDist = -1.0;
    return true;
}

void TPathModel::ResetPathClick()
{
    FPathState.Reset();
    FControls.SetGenerateEnabled(false);
    FLastFrame = 0;
    for (int series = 1; series <= 3; ++series) FFlightGraph.ClearSeries(series);
    FProfileDist = -1.0;
    FControls.RepaintDialog();
}

void TPathModel::FlightRadioClick()
{
    FPathState.SelectType(ptFlight, 4, 32);
    ResetPathClick();
}

void TPathModel::PanoramaRadioClick()
{
    FPathState.SelectType(ptOutPanorama, 1, 1);
    ResetPathClick();
}

void TPathModel::SetPointHeights(int i)
{
    if (i < 1 || i > MaxPathPoints) return;  // there is no such pair
    const double h = TerrainHeightUnder(i);
    FPathState.SetControlHeight(i, static_cast<float>(FControls.HeightValue() + h));
    FPathState.SetViewHeight(i, static_cast<float>(FControls.HeightValue() + h));
}

void TPathModel::SetPanoramaCameraHeight()
{
    if (!FFrames) return;
    const int last = std::min(FLastFrame, LastFrameIndex);
    for (int k = 0; k <= last; ++k)
        FFrames[k].CameraY = static_cast<float>(FControls.HeightValue() + static_cast<double>(ControlPoints()[1].Y));
}

double TPathModel::TerrainHeightAt(int px, int pz) const
{
    return FTerrain.HeightUnder(px, pz);
}

double TPathModel::TerrainHeightUnder(int index) const
{
    if (index < 1 || index > MaxPathPoints) return 0.0;
    return FTerrain.HeightUnder(ControlPoints()[index].X, ControlPoints()[index].Z);
}
