/*
 * Finds the plug-in file and turns it into callable entry points. The default path is built from
 * the running executable's folder, and LoadPlugin opens the path it is given and looks up each
 * name through Resolve, which throws at the first that fails. No state is kept here: the library
 * handle is dropped after the lookups and never closed.
 */
#include "host/plugin_loader.h"

#include <dlfcn.h>

#include "host/kit/host_error.h"

#ifndef TERRAIN_HOST_PLUGIN_DIR
#define TERRAIN_HOST_PLUGIN_DIR "../lib/kelm/plugins"
#endif

namespace {
const char* const PluginFileName = "corvane.kpl";
}

std::filesystem::path InstalledPluginFolder()
{
    return TERRAIN_HOST_PLUGIN_DIR;
}

std::string DefaultPluginPath(const std::filesystem::path& executableFolder)
{
    const std::filesystem::path beside = executableFolder / PluginFileName;
    std::error_code error;
    if (std::filesystem::exists(beside, error)) return beside.string();
    // Normalising folds the dots by text alone: /opt/bin/../lib/kelm/plugins becomes
    // /opt/lib/kelm/plugins. An absolute TERRAIN_HOST_PLUGIN_DIR replaces the executable's folder,
    // as path's / operator does.
    return (executableFolder / InstalledPluginFolder() / PluginFileName).lexically_normal().string();
}

std::string DefaultPluginPath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // The bare name makes LoadPlugin look in the current directory.
    if (error) return PluginFileName;
    return DefaultPluginPath(executable.parent_path());
}

namespace {

template <typename TProc> TProc Resolve(void* library, const std::string& path, const char* name)
{
    // Clears any older error, so that what dlerror reports after dlsym belongs to this lookup. A
    // null address alone does not tell a missing symbol from one whose value is null.
    dlerror();
    void* address = dlsym(library, name);
    if (const char* problem = dlerror())
        throw THostError(path + ": the plug-in does not export " + name + " (" + problem + ")");
    if (address == nullptr) throw THostError(path + ": the plug-in's export " + name + " is a null address");
    return reinterpret_cast<TProc>(address);
}

}  // namespace

TPluginEntryPoints LoadPlugin(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw THostError(path + ": no such plug-in file");
    // A bare file name would make dlopen search the library path instead of this file.
    const std::string loadPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call; RTLD_LOCAL keeps
    // the plug-in's symbols from serving libraries loaded after it.
    void* library = dlopen(loadPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw THostError(path + ": cannot load the plug-in (" + dlerror() + ")");
    TPluginEntryPoints entries;
    entries.DescribePlugin = Resolve<TDescribePluginProc>(library, path, "DescribePlugin");
    entries.InitPlugin = Resolve<TInitPluginProc>(library, path, "InitPlugin");
    entries.RunPlugin = Resolve<TRunPluginProc>(library, path, "RunPlugin");
    return entries;
}
