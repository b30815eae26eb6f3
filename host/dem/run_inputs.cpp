/*
 * Keeps a process-wide list of the files a run has read, each with its device, inode and role, and
 * checks output paths against it. A mutex guards the list, so notes and lookups may come from
 * several threads. An input must be noted before an output is checked, or the check cannot find
 * it.
 */
#include "host/dem/run_inputs.h"

#include <filesystem>
#include <gdal_priv.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "host/dem/asc_terrain.h"
#include "host/dem/host_error.h"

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
    // A path with no file behind it, such as a new output, has no status and so matches no input.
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

void NoteRasterInputs(const std::string& path, const std::string& role)
{
    NoteRunInput(path, role);
    const std::string sidecar = "a file of " + role + " " + path;
    if (IsAsciiGridName(path)) {
        // Both spellings are tried because file names may be case-sensitive; NoteRunInput passes
        // over one that does not exist.
        for (const char* extension : {".prj", ".PRJ"})
            NoteRunInput(std::filesystem::path(path).replace_extension(extension).string(), sidecar);
        return;
    }
    // The raster has been read by now, so GDAL opens it again without surprises.
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (dataset == nullptr) return;
    char** files = dataset->GetFileList();
    // GDAL's list can name the raster itself again. It was noted first under its own role, and
    // InputRoleOf returns the first match.
    for (char** file = files; file != nullptr && *file != nullptr; ++file) NoteRunInput(*file, sidecar);
    CSLDestroy(files);
    GDALClose(dataset);
}

std::optional<std::string> InputRoleOf(const std::string& path)
{
    const auto status = StatusOf(path);
    if (!status) return std::nullopt;
    const std::lock_guard lock(InputsMutex);
    for (const TInput& input : Inputs)
        if (input.Device == status->st_dev && input.Inode == status->st_ino) return input.Role;
    return std::nullopt;
}

void RefuseInputAsOutput(const std::string& path)
{
    if (const auto role = InputRoleOf(path))
        throw THostError("cannot write " + path + ": it is " + *role + ", an input of this run");
}
