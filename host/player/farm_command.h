// `terrain-host farm`: a film split into parts for a render farm, and the job files that render them.
#pragma once

#include <string>
#include <vector>

int RunFarmCommand(const std::vector<std::string>& arguments);
