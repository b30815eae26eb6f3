// The file a fuzz target hands the code under test: one per process and purpose, in memory where
// /dev/shm allows (millions of inputs would wear a disk), removed again when the process ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/scratch_root.h"

class TScratchFile {
public:
    // `extension` tells the code under test what the file is (".srp" a script, ".asc" an ASCII grid).
    explicit TScratchFile(const char* tag, const char* extension = ".srp")
        : Path(ScratchRoot() + "/corvane-fuzz-" + tag + "-" + std::to_string(getpid()) + extension)
    {}
    ~TScratchFile() { std::remove(Path.c_str()); }
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Replaces the file with exactly these bytes; a failure ends the run, as a stale input would be
    // tested instead.
    void Write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(Path.c_str(), "wb");
        if (!f) Abort();
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !written) Abort();
    }

    const std::string Path;

private:
    [[noreturn]] void Abort() const
    {
        std::fprintf(stderr, "fuzz: cannot write the input file %s\n", Path.c_str());
        std::abort();
    }
};
