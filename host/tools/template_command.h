// terrain-host template: a script to start a panorama (or a flight) from in the dialog.
#pragma once

#include <string>
#include <vector>

int RunTemplateCommand(const std::vector<std::string>& arguments);
