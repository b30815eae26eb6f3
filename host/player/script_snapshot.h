// Which scripts of a folder are new or have changed: the folder's *.srp files (any letter case; not
// hidden ones, such as a save's temporary file) with what tells a rewrite, compared between two looks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TScriptStamp {
    int64_t ModifiedNs = 0;  // last modification, nanoseconds since the epoch
    int64_t Size = 0;
    uint64_t Inode = 0;  // a save that renames a new file into place changes it even within one tick
    bool operator==(const TScriptStamp&) const = default;
};

// File name -> stamp.
using TScriptSnapshot = std::map<std::string, TScriptStamp>;

// The scripts in `folder` now; empty when it cannot be read.
TScriptSnapshot TakeScriptSnapshot(const std::string& folder);

// The names in `now` that are not in `before` or whose stamp differs, the most recently modified last.
std::vector<std::string> ChangedScripts(const TScriptSnapshot& before, const TScriptSnapshot& now);
