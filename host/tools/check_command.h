// terrain-host check: a script's frames measured against the terrain.
#pragma once

#include <string>
#include <vector>

int RunCheckCommand(const std::vector<std::string>& arguments);
