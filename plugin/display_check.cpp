#include "plugin/display_check.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Connects to the X server the way Qt's xcb platform will, through libxcb loaded for the moment.
bool XDisplayOpens(std::string& why)
{
    const std::string display = Env("DISPLAY");
    if (display.empty()) {
        why = "no X display (DISPLAY is not set)";
        return false;
    }
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) {
        why = "libxcb.so.1 cannot be loaded";
        return false;
    }
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool ok = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(display.c_str(), nullptr);
        ok = connection && hasError(connection) == 0;
        if (connection) disconnect(connection);
    }
    // libxcb stays loaded: Qt's platform plug-in uses it next.
    if (!ok) why = "cannot open X display '" + display + "'";
    return ok;
}

bool PlatformUsable(const std::string& platform, std::string& why)
{
    const std::string name = platform.substr(0, platform.find(':'));  // "xcb:option=..." carries options
    if (name.empty() || name == "xcb") return XDisplayOpens(why);
    if (name == "wayland" || name == "wayland-egl") {
        if (!Env("WAYLAND_DISPLAY").empty()) return true;
        why = "no Wayland display (WAYLAND_DISPLAY is not set)";
        return false;
    }
    return true;  // offscreen, minimal, vnc, eglfs, linuxfb: nothing to connect to first
}
}  // namespace

bool DisplayUsable(std::string& why)
{
    // QT_QPA_PLATFORM may list fallbacks separated by ";": any that opens will do.
    std::stringstream platforms(Env("QT_QPA_PLATFORM"));
    std::vector<std::string> names;
    for (std::string name; std::getline(platforms, name, ';');) names.push_back(name);
    if (names.empty()) names.push_back("");
    std::string reasons;
    for (const std::string& name : names) {
        std::string reason;
        if (PlatformUsable(name, reason)) return true;
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    why = reasons;
    return false;
}
