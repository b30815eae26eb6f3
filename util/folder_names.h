// The names in a folder held open as a descriptor, "." and ".." left out; none when it cannot be read.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> NamesIn(int folderFd);
