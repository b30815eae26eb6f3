// What loading a terrain file says: the tests of refused files compare messages.
#pragma once

#include <string>

#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"

// The message of loading `path`, or "loaded" when it loaded.
inline std::string LoadMessage(const std::string& path, const TTerrainChoices& choices = {})
{
    try {
        LoadTerrainFile(path, choices);
        return "loaded";
    } catch (const THostError& error) {
        return error.what();
    }
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
