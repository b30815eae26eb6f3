#include "host/player/play_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "host/dem/host_error.h"

void PrepareOutputFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder);
    if (!std::filesystem::exists(path, error)) std::filesystem::create_directories(path, error);
    if (error) throw THostError("cannot make the output folder " + folder + ": " + error.message());
    if (!std::filesystem::is_directory(path, error))
        throw THostError("cannot write into " + folder + ": it is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw THostError("cannot write into " + folder + ": " + std::strerror(errno));
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

void CheckWritableFile(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw THostError("cannot write " + path + ": the folder " + folder.string() + " does not exist");
    if (std::filesystem::is_directory(path, error)) throw THostError("cannot write " + path + ": it is a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw THostError("cannot write " + path + ": " + std::strerror(errno));
}
