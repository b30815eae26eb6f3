// terrain-host export: a script's frames for 3D suites and GIS tools.
#pragma once

#include <string>
#include <vector>

// The host's one line on the command: the formats it writes.
std::string ExportSummary();

int RunExportCommand(const std::vector<std::string>& arguments);
