// A script to start a path from: the path type, for a panorama its one point, and the dialog's three
// settings, which the dialog loads so that Generate makes that path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flight/path_records.h"

// The default height of a fresh dialog (its speed is DefaultSpeed).
inline constexpr int DefaultHeightAboveSurface = 500;

// The bytes of oldBytes (empty for a new file) with the script's sections replaced by a path of type
// `pathType`: for a panorama one point (control point and view point alike) at plan-view pixel px,
// pz with height pointY, for a flight no point; Height `height`, MinHeight 0, Speed DefaultSpeed, and no
// frames.
std::string TemplateScript(int32_t pathType, float px, float pz, float pointY, int height, std::string_view oldBytes);
