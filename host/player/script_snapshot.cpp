/*
 * Lists a folder's scripts with their stamps and, by comparing two such lists, finds the ones
 * added or rewritten in between.
 */
#include "host/player/script_snapshot.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsScriptName(const std::string& name)
{
    // The shortest name accepted has five characters, as in a.srp.
    if (name.size() < 5 || name[0] == '.') return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".srp";
}

}  // namespace

TScriptSnapshot TakeScriptSnapshot(const std::string& folder)
{
    TScriptSnapshot snapshot;
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return snapshot;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (!IsScriptName(name)) continue;
        struct stat status {};
        // stat follows links, so a link to a regular file counts; a file that vanished since
        // readdir is skipped.
        if (::stat((folder + "/" + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        snapshot[name] = {int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, int64_t(status.st_size),
                          uint64_t(status.st_ino)};
    }
    ::closedir(directory);
    return snapshot;
}

// A script that is gone from `now` is not reported.
std::vector<std::string> ChangedScripts(const TScriptSnapshot& before, const TScriptSnapshot& now)
{
    std::vector<std::string> changed;
    for (const auto& [name, stamp] : now) {
        const auto old = before.find(name);
        if (old == before.end() || !(old->second == stamp)) changed.push_back(name);
    }
    // Equal times keep the map's name order: of a.srp and b.srp modified at the same nanosecond,
    // b.srp comes last.
    std::stable_sort(changed.begin(), changed.end(), [&now](const std::string& a, const std::string& b) {
        return now.at(a).ModifiedNs < now.at(b).ModifiedNs;
    });
    return changed;
}
