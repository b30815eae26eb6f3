// terrain-host retime: a generated flight at constant camera speed.
#pragma once

#include <string>
#include <vector>

int RunRetimeCommand(const std::vector<std::string>& arguments);
