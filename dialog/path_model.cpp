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
    : Terrain(terrain), Controls(controls), Canvas(canvas), FlightGraph(graph), Prompts(prompts)
{}

TPathModel::~TPathModel() = default;

bool TPathModel::FormCreate()
{
    // The frame buffer, once for the dialog's whole life. Zeroed, so that a script saved before
    // any generation wrote its frames holds zeros rather than whatever the memory held.
    if (!AllocationMustFail("frames")) Frames.reset(new (std::nothrow) TScriptFrame[FrameCapacity]());
    if (!Frames) {
        Prompts.ShowMessage("Cannot allocate memory for animation script", TMessageIcon::Warning);
        return false;
    }
    // No frames yet, and no press under way.
    LastFrame = 0;
    MouseDown = false;
    // The profile chart's series: 1 the terrain profile, 2 the camera heights, 3 the target heights.
    SetUpProfileSeries();
    // No chart drag, a flight with its point limits, and no profile sample yet.
    DragCamera = false;
    PathState.SelectType(ptFlight, 4, 32);
    ProfileDist = -1.0;
    return true;
}

void TPathModel::ResetPathClick()
{
    PathState.Reset();
    Controls.SetGenerateEnabled(false);
    LastFrame = 0;
    for (int series = 1; series <= 3; ++series) FlightGraph.ClearSeries(series);
    ProfileDist = -1.0;
    Controls.RepaintDialog();
}

void TPathModel::FlightRadioClick()
{
    PathState.SelectType(ptFlight, 4, 32);
    ResetPathClick();
}

void TPathModel::PanoramaRadioClick()
{
    PathState.SelectType(ptOutPanorama, 1, 1);
    ResetPathClick();
}

void TPathModel::SetPointHeights(int i)
{
    if (i < 1 || i > MaxPathPoints) return;  // there is no such pair
    const double h = TerrainHeightUnder(i);
    PathState.SetControlHeight(i, static_cast<float>(Controls.HeightValue() + h));
    PathState.SetViewHeight(i, static_cast<float>(Controls.HeightValue() + h));
}

void TPathModel::SetPanoramaCameraHeight()
{
    if (!Frames) return;
    const int last = std::min(LastFrame, LastFrameIndex);
    for (int k = 0; k <= last; ++k)
        Frames[k].CameraY = static_cast<float>(Controls.HeightValue() + static_cast<double>(FControlPoints()[1].Y));
}

double TPathModel::TerrainHeightAt(int px, int pz) const
{
    return Terrain.HeightUnder(px, pz);
}

double TPathModel::TerrainHeightUnder(int index) const
{
    if (index < 1 || index > MaxPathPoints) return 0.0;
    return Terrain.HeightUnder(FControlPoints()[index].X, FControlPoints()[index].Z);
}
