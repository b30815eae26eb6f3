/*
 * Keeps one process-wide list of files, added to as inputs are read and searched when a path is
 * about to be written. Both sides need the file to exist, and an input counts only once it has
 * been noted.
 */
#include "host/kit/run_inputs.h"

#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "host/kit/host_error.h"

namespace {

struct TInput {
    dev_t Device;
    ino_t Inode;
    std::string Role;
};

std::mutex InputsMutex;
std::vector<TInput> Inputs;

std::optional<struct stat> StatusOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

}  // namespace

void NoteRunInput(const std::string& path, const std::string& role)
{
    const auto status = StatusOf(path);
    if (!status) return;
    const std::lock_guard lock(InputsMutex);
    Inputs.push_back({status->st_dev, status->st_ino, role});
}

std::optional<std::string> InputRoleOf(const std::string& path)
{
    const auto status = StatusOf(path);
    if (!status) return std::nullopt;
    const std::lock_guard lock(InputsMutex);
    // The first match wins, so a file noted twice under different roles is reported by the earlier
    // one.
    for (const TInput& input : Inputs)
        if (input.Device == status->st_dev && input.Inode == status->st_ino) return input.Role;
    return std::nullopt;
}

void RefuseInputAsOutput(const std::string& path)
{
    if (const auto role = InputRoleOf(path))
        throw THostError("cannot write " + path + ": it is " + *role + ", an input of this run");
}
