// terrain-host export: a script's frames for 3D suites and GIS tools.
#pragma once

#include <string>
#include <vector>

int RunExportCommand(const std::vector<std::string>& arguments);
