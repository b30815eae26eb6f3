// `terrain-host play`: renders a saved script's frames over the terrain, to files or in a window.
#pragma once

#include <string>
#include <vector>

int RunPlayCommand(const std::vector<std::string>& arguments);
