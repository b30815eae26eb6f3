// Loads a plug-in library and resolves its three entry points.
#pragma once

#include "plugin/kelmsdkdef.h"

#include <string>

struct TPluginEntryPoints {
    TDescribePluginProc DescribePlugin = nullptr;
    TInitPluginProc InitPlugin = nullptr;
    TRunPluginProc RunPlugin = nullptr;
};

// corvane.kpl in the directory of the running executable.
std::string DefaultPluginPath();

// dlopens `path` and resolves DescribePlugin, InitPlugin and RunPlugin. Throws THostError naming the
// missing file or export, with the loader's own text. The library stays loaded until the process ends:
// a plug-in that made the QApplication keeps it, and unloading its code under it would crash on exit.
TPluginEntryPoints LoadPlugin(const std::string& path);
