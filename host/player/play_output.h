// Where `play` writes: the output folder, made when missing and checked before any frame is rendered,
// and the files written into it. Every file is made fresh in the run's hidden work folder inside it
// (never through a link, a pipe or a file planted there) and all are put in place together once the
// run has written them all; a run that fails, is interrupted or is killed leaves the folder as it was
// (after a kill, once the next run into the folder has cleared the killed run's work folder).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/player/output_work_folder.h"
#include "host/player/png_encoder.h"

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
    // Prepares the folder as PrepareOutputFolder does, opens it, clears the work folders of runs
    // that have gone and makes this run's. Throws THostError naming it.
    explicit TOutputFolder(const std::string& folder);
    // Removes what was written and not put in place, and the folder when the run made it and it is
    // empty again.
    ~TOutputFolder();
    TOutputFolder(TOutputFolder&&) = delete;  // and with it every copy

    // Writes the file `name` under its temporary name, synced to disk: `produce` hands its bytes to
    // the sink it is given. Several threads may write at once. Throws THostError naming the file
    // ("No space left on device"), or TInterrupted when a signal comes meanwhile.
    void Write(const std::string& name, const std::function<void(const TByteSink&)>& produce);

    // Puts every file written in place under its name, and `beside` (the video) over its target,
    // all or none, once each temporary is checked to be still the file written. Throws THostError
    // naming the file; the folder and the video are then as they were. May be called again for the
    // files written since.
    void PutInPlace(const TBesideFile* beside = nullptr);

    // A file written and not yet put in place: its name, size and the hash of its bytes (BytesHash).
    struct TWrittenFile {
        std::string Name;
        uint64_t Size;
        uint64_t Hash;
    };
    std::vector<TWrittenFile> Written();

private:
    struct TWritten {
        TWrittenFile File;
        dev_t Device;
        ino_t Inode;
    };
    std::string FPath;
    bool FMade = false;
    int FFd = -1;
    std::unique_ptr<TWorkFolder> FWork;
    std::mutex FMutex;
    std::vector<TWritten> FWritten;
};
