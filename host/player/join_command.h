// `terrain-host join`: a farm's parts checked and joined into one film and one contact sheet.
#pragma once

#include <string>
#include <vector>

int RunJoinCommand(const std::vector<std::string>& arguments);
