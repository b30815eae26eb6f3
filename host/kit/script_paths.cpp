#include "host/kit/script_paths.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const std::string& script)
{
    if (script.empty() || script == "-") return fs::path(".");
    const fs::path folder = fs::path(script).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

std::string FromScriptFolder(const std::string& path, const std::string& script)
{
    const fs::path given(path);
    if (given.is_absolute()) return path;
    return (FolderOf(script) / given).lexically_normal().string();
}

std::string ToScriptFolder(const std::string& path, const std::string& script)
{
    // Relative, so that a folder of scripts and terrains can move; but a file that shares no folder
    // with the script but the root keeps its absolute path, which does not depend on where the
    // script is.
    const fs::path folder = fs::absolute(FolderOf(script)).lexically_normal();
    const fs::path file = fs::absolute(path).lexically_normal();
    const auto [inFolder, inFile] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (std::distance(folder.begin(), inFolder) < 2) return file.string();
    const fs::path relative = file.lexically_relative(folder);
    return relative.empty() ? file.string() : relative.string();
}
