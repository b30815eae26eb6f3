// PLACEHOLDER: replaced by the script file's implementation.
#include "dialog/path_model.h"
void TPathModel::SaveClick() {}
void TPathModel::LoadClick() {}
void TPathModel::SaveScript(const std::string&) {}
void TPathModel::LoadScript(const std::string&) {}
