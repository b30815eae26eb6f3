/*
 * Translates path type values to script names and back by walking one table in both directions, so
 * a pair added there is known to writing and reading alike.
 */
#include "flight/path_records.h"

namespace {

struct TPathTypeName {
    int32_t Type;
    const char* Name;
};

constexpr TPathTypeName PathTypeNames[] = {
    {ptFlight, "Flight"},
    {ptOutPanorama, "OutPanorama"},
    {ptInPanorama, "InPanorama"},
};

}  // namespace

const char* PathTypeName(int32_t pathType)
{
    for (const TPathTypeName& entry : PathTypeNames)
        if (entry.Type == pathType) return entry.Name;
    return nullptr;
}

std::optional<int32_t> PathTypeOf(std::string_view name)
{
    for (const TPathTypeName& entry : PathTypeNames)
        if (name == entry.Name) return entry.Type;
    return std::nullopt;
}
