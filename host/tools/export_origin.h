// Where export's coordinates lie: the served world moved to the terrain file's own coordinates or to
// the local origin, the line that tells the user so, and the record of the origin beside the output.
#pragma once

#include <string>

#include "flight/frame_export.h"
#include "host/dem/georeference.h"
#include "host/dem/host_terrain.h"

// The mapping from the world of `terrain` (served by `servedRule`, as the script was made on it) to the
// coordinates `writtenRule` asks for: Native, the terrain file's own; Local, those less the origin the
// host's own local rule gives the file (the north-west corner rounded to a kilometre when a bound
// exceeds 100 km, else none).
TExportMap ExportMapOf(const THostTerrain& terrain, TOriginRule servedRule, TOriginRule writtenRule);

// "terrain-host: positions are relative to the origin ..." and "\n", naming `recordPath` when it is not
// empty; empty when the written coordinates are the file's own.
std::string OriginNote(const TExportMap& map, const THostTerrain& terrain, const std::string& recordPath);

// The file beside `out` that records the origin of its positions: "OUT.origin.json".
std::string OriginRecordPath(const std::string& out);

// Writes `text` to `out` and `record` to OriginRecordPath(out), both or neither: both are written
// first, then both renamed into place together, the old ones renamed aside until both are (the
// record's name is made fresh, never written through a link there). Throws THostError naming the
// file, or TInterrupted when a signal came before the renames.
void WriteWithOriginRecord(const std::string& out, const std::string& text, const std::string& record);
