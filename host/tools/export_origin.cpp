#include "host/tools/export_origin.h"

#include <cstdio>
#include <optional>

#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host/kit/run_inputs.h"
#include "util/file_bytes.h"

TExportMap ExportMapOf(const THostTerrain& terrain, TOriginRule servedRule, TOriginRule writtenRule)
{
    TLocalOrigin local;
    if (writtenRule == TOriginRule::Local) {
        // Served with the local rule, the terrain holds that origin already; served natively, the rule
        // is applied to the file's own bounds here.
        local = servedRule == TOriginRule::Local
                    ? TLocalOrigin{terrain.OriginX, terrain.OriginZ}
                    : LocalOriginOf(terrain.WorldMinX + terrain.OriginX, terrain.WorldMaxX + terrain.OriginX,
                                    terrain.WorldMinZ + terrain.OriginZ, terrain.WorldMaxZ + terrain.OriginZ);
    }
    return TExportMap{terrain.OriginX - local.X,
                      terrain.OriginZ - local.Z,
                      terrain.GridView(),
                      terrain.SpatialReferenceWkt,
                      local.X,
                      local.Z};
}

std::string OriginNote(const TExportMap& map, const THostTerrain& terrain, const std::string& recordPath)
{
    if (map.LocalOriginX == 0 && map.LocalOriginZ == 0) return "";
    char line[512];
    std::snprintf(line, sizeof line, "terrain-host: positions are relative to the origin X %.0f, Z %.0f m",
                  map.LocalOriginX, map.LocalOriginZ);
    std::string note = line;
    // In the map's own units; a raster without a projection has no easting or northing.
    if (!terrain.SpatialReferenceWkt.empty()) {
        const TMapPoint origin = MetresToMap(terrain, {map.LocalOriginX, map.LocalOriginZ});
        std::snprintf(line, sizeof line, " (easting %.15g, northing %.15g)", origin.Easting, origin.Northing);
        note += line;
    }
    note += ": add it for the terrain file's own coordinates";
    if (!recordPath.empty()) note += " (recorded in " + recordPath + ")";
    return note + "; --origin native writes those\n";
}

std::string OriginRecordPath(const std::string& out)
{
    return out + ".origin.json";
}

void WriteWithOriginRecord(const std::string& out, const std::string& text, const std::string& record)
{
    const std::string recordPath = OriginRecordPath(out);
    for (const std::string& path : {out, recordPath})
        if (const auto role = InputRoleOf(path))
            throw THostError(path + ": cannot write the output: it is " + *role + ", an input of this run");
    // A signal while the two are written stops the export with neither replaced; once their renames
    // have begun, they are finished and the export ends as it would have.
    const TDeferredInterruption deferred;
    std::optional<TPairFailure> failure;
    try {
        failure = ReplaceFilePair(out, text, recordPath, record, [] { ThrowIfInterrupted(); });
    } catch (const TInterrupted& interruption) {
        throw TInterrupted(interruption.Signal(), std::string(interruption.what()) + ": nothing was written");
    }
    if (failure) throw THostError(failure->Path + ": cannot write the output: " + failure->Reason);
    SetInterruptionNote(nullptr);
}
