// PLACEHOLDER: replaced by the plan-view editor's implementation.
#include "dialog/path_model.h"
void TPathModel::PathBoxPaint() {}
void TPathModel::PathBoxMouseDown(TMouseButton, const TShiftState&, int, int) {}
void TPathModel::PathBoxMouseMove(int, int) {}
void TPathModel::PathBoxMouseUp() {}
void TPathModel::ToggleSelection() {}
void TPathModel::ToggleLine(const TPathPoint&, const TPathPoint&) {}
