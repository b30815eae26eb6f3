// A folder a fuzz target fills once with the files its inputs may name (a small GeoTIFF for a VRT's
// sources), in memory where /dev/shm allows; removed again when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "fuzz/scratch_root.h"

class TScratchFolder {
public:
    explicit TScratchFolder(const char* tag)
        : Path(ScratchRoot() + "/corvane-fuzz-" + tag + "-" + std::to_string(getpid()))
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directory(Path);
    }
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    const std::string Path;
};
