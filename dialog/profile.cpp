// PLACEHOLDER: replaced by the profile editor's implementation.
#include "dialog/path_model.h"
void TPathModel::SetUpProfileSeries() {}
void TPathModel::RebuildProfile(bool) {}
void TPathModel::PushHeightPoint(double) {}
void TPathModel::SampleSegment(double, double, const TPathPoint&, double) {}
void TPathModel::SetGraphHeight(int, TPathPoint*, int) {}
void TPathModel::FlightGraphMouseDown(TMouseButton, int, int) {}
void TPathModel::FlightGraphMouseMove(int, int) {}
void TPathModel::FlightGraphMouseUp() {}
