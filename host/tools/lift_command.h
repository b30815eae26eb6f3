// terrain-host lift: a flight's camera raised where it is too close to the ground.
#pragma once

#include <string>
#include <vector>

int RunLiftCommand(const std::vector<std::string>& arguments);
