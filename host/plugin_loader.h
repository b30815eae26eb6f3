// Loads a plug-in library and resolves its three entry points.
#pragma once

#include <filesystem>
#include <string>

#include "plugin/kelmsdkdef.h"

struct TPluginEntryPoints {
    TDescribePluginProc DescribePlugin = nullptr;
    TInitPluginProc InitPlugin = nullptr;
    TRunPluginProc RunPlugin = nullptr;
};

// The plug-in folder of an installed tree relative to the executable's folder (../lib/kelm/plugins).
std::filesystem::path InstalledPluginFolder();

// The plug-in a host whose executable lies in `executableFolder` runs by default: corvane.kpl beside
// it (a build tree), else corvane.kpl in the installed plug-in folder, which is also the answer when
// neither exists.
std::string DefaultPluginPath(const std::filesystem::path& executableFolder);

// DefaultPluginPath for the running executable.
std::string DefaultPluginPath();

// dlopens `path` and resolves DescribePlugin, InitPlugin and RunPlugin. Throws THostError naming the
// missing file or export, with the loader's own text. The library stays loaded until the process ends:
// a plug-in that made the QApplication keeps it, and unloading its code under it would crash on exit.
TPluginEntryPoints LoadPlugin(const std::string& path);
