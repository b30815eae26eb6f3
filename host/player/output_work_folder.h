// A run's hidden work folder inside play's output folder: every file of the run is written there, and
// all are put in place together, or none. A run holds a lock on its work folder while it lives, so
// the next run into the folder knows the work folders whose run has gone (killed, the machine lost)
// and clears them, first putting back what such a run had begun to replace.
//
// Putting in place keeps a journal in the work folder: the names to place, then each old file moved
// aside into the work folder ("moved" once all are), then each new one renamed into place ("placed"
// once all are). A run stopped before "placed" is undone, by itself on a failure or by the next run
// after a kill, so the folder holds the old files whole or the new ones whole, never some of each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "util/fresh_file.h"

// A finished file of the run outside the output folder (the video), made fresh beside its target,
// which goes in place with the folder's files.
struct TBesideFile {
    std::string Folder;  // the target's folder, absolute
    std::string Name;    // the target's name in it
    TFreshFile File;     // the temporary, in Folder
};

class TWorkFolder {
public:
    // In the output folder open as `outFd` (named `outPath` in messages): clears the work folders of
    // runs that have gone, then makes and locks this run's. Throws THostError.
    TWorkFolder(int outFd, const std::string& outPath);
    // Removes the work folder and what is left in it.
    ~TWorkFolder();
    TWorkFolder(TWorkFolder&&) = delete;  // and with it every copy

    int Fd() const { return FFd; }

    // Puts `names`, written in the work folder, in place in the output folder and `beside` (when
    // given) over its target: all of them, or none when one cannot be (a folder in the way, a file
    // another user owns in a shared folder, a failed rename). Throws THostError naming the file.
    // May be called again with the files written since.
    void PutInPlace(const std::vector<std::string>& names, const TBesideFile* beside);

private:
    int FOut;
    std::string FOutPath;
    std::string FName;  // in the output folder
    int FFd = -1;       // open and locked
};

// Tests stop the putting in place at a step: the hook gets the number of each rename (0, 1, ...)
// before it is made, and -1 once all are made and before the old files go; it returns the errno to
// fail that step with, or 0. The product never sets it; an empty function removes it.
void SetPlacementStepHook(std::function<int(int step)> hook);
