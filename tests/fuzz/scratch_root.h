// Where a fuzz target keeps its scratch files: in memory where /dev/shm allows (millions of inputs
// would wear a disk), else the temporary folder.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string ScratchRoot()
{
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    const char* dir = std::getenv("TMPDIR");
    return dir ? dir : "/tmp";
}
