// PLACEHOLDER: replaced by the generation's implementation.
#include "dialog/path_model.h"
void TPathModel::GeneratePath() {}
void TPathModel::GenerateFlight() {}
int TPathModel::GetStepsPerSpan() const { return 50; }
void TPathModel::SplinePlanPass(uint16_t, const TPathPoint*, uint16_t, bool) {}
void TPathModel::SplineHeightPass(uint16_t, const TPathPoint*, uint16_t, bool) {}
void TPathModel::StoreFrame(double, double, double, double) {}
double TPathModel::BSplineValue(double, float, float, float, float) { return 0; }
void TPathModel::GenerateOutPanorama() {}
void TPathModel::GenerateInPanorama() {}
