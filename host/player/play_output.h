// Where `play` writes: the output folder, made when missing and checked before any frame is rendered,
// and the files written into it. Every file is made fresh under a hidden temporary name (never through
// a link, a pipe or a file planted there) and all are put in place together once the run has written
// them all; a run that fails or is interrupted leaves the folder as it was.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/player/png_encoder.h"
#include "util/fresh_file.h"

// Makes `folder` (and its parents) when missing and checks that files can be made in it. Throws
// THostError naming the folder. Whether it made the folder.
bool PrepareOutputFolder(const std::string& folder);

// `folder` joined with `name`.
std::string InFolder(const std::string& folder, const std::string& name);

// Checks that a file can be made at `path` (its folder exists and is writable). Throws THostError
// naming the file.
void CheckWritableFile(const std::string& path);

class TOutputFolder {
public:
    // Prepares the folder as PrepareOutputFolder does and opens it. Throws THostError naming it.
    explicit TOutputFolder(const std::string& folder);
    // Removes what was written and not put in place, and the folder when the run made it and it is
    // empty again.
    ~TOutputFolder();
    TOutputFolder(TOutputFolder&&) = delete;  // and with it every copy

    // Writes the file `name` under its temporary name, synced to disk: `produce` hands its bytes to
    // the sink it is given. Several threads may write at once. Throws THostError naming the file
    // ("No space left on device"), or TInterrupted when a signal comes meanwhile.
    void Write(const std::string& name, const std::function<void(const TByteSink&)>& produce);

    // Puts every file written in place under its name, once each temporary is checked to be still
    // the file written. Throws THostError naming the file.
    void PutInPlace();

private:
    struct TWritten {
        std::string Name;
        TFreshFile File;
    };
    std::string FPath;
    bool FMade = false;
    int FFd = -1;
    std::mutex FMutex;
    std::vector<TWritten> FWritten;
};
