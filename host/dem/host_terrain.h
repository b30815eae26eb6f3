// The terrain the host serves to a plug-in: one float grid plus the description that goes with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "grid/grid_view.h"
#include "plugin/kelmsdkdef.h"
#include "util/huge_page_mapping.h"

// A large float grid, mapped on its own and (where the system offers them) backed by huge pages:
// first touching 268 MB in 4 KB pages costs more than reading the file into it.
class TGridBuffer {
public:
    TGridBuffer() = default;
    // Throws std::bad_alloc when the system has no memory to map.
    explicit TGridBuffer(size_t cells);
    float* get() const { return static_cast<float*>(FMapping.Data()); }
    // Gives the pages of cells [first, first + count) back to the system; they read as 0 afterwards.
    void ReleasePages(size_t first, size_t count);

private:
    THugePageMapping FMapping;
};

struct THostTerrain {
    int32_t Width = 0;     // columns, along world X
    int32_t Depth = 0;     // rows, along world Z; row 0 is the raster's top (north) row
    TGridBuffer Heights;   // Width x Depth elevations in metres, row-major
    double CellSizeX = 0;  // metres per column
    double CellSizeZ = 0;  // metres per row
    double MinElevation = 0;
    double MaxElevation = 0;
    double WorldMinX = 0;            // world X of the grid's left edge
    double WorldMinZ = 0;            // world Z of the grid's top edge
    double WorldMaxX = 0;            // world X of the grid's right edge
    double WorldMaxZ = 0;            // world Z of the grid's bottom edge
    int64_t FilledCells = 0;         // no-data cells that were filled
    bool VoidsInterpolated = false;  // they were interpolated from their surroundings (else: the lowest)
    int64_t FlooredCells = 0;        // of them, those whose void reaches the raster's edge: the lowest
    bool SquaredCells = false;       // the raster was warped onto square cells in a local projection

    // Where the world coordinates lie on the map (WorldToMap and MapToWorld of georeference.h): the
    // file's own coordinates in metres are (X + OriginX, Z + OriginZ), in units of MetresPerMapUnit in
    // SpatialReferenceWkt. Empty WKT: no map behind it (the demo terrain, rasters without
    // georeferencing).
    double OriginX = 0;
    double OriginZ = 0;
    double MetresPerMapUnit = 1;
    std::string SpatialReferenceWkt;

    bool HeightsHandedOver = false;  // GetHeights of MakeHandOverServices has given the grid away

    int64_t CellCount() const { return int64_t(Width) * Depth; }
    // The grid as the tools, the renderer and the plan read it; the terrain must outlive the view.
    TGridView GridView() const;
};

// Allocates Width x Depth floats without touching them: the loaders overwrite every cell.
void AllocateHeights(THostTerrain& terrain, int32_t width, int32_t depth);

// Throws THostError, naming `source`, when a grid of width x depth cells could not be handed to a
// plug-in: its buffer size must fit the interface's signed 32-bit byte count.
void CheckGridSize(int64_t width, int64_t depth, const std::string& source);

// Throws THostError, naming `source`, when the elevation bounds are equal once rounded: a colour map
// needs two distinct whole-metre heights.
void CheckRelief(const THostTerrain& terrain, const std::string& source);

// The two services of THostServices; the context is the THostTerrain.
void KELM_CALL ServeTerrainInfo(void* context, TTerrainInfo* info);
void KELM_CALL ServeHeights(void* context, int32_t count, float* buffer);

// A service table with GetTerrainInfo and GetHeights bound to `terrain`, every other slot empty.
THostServices MakeHostServices(const THostTerrain& terrain);

// The same for a host that runs the plug-in once: GetHeights hands the grid over, giving each part of
// the host's grid back to the system as soon as it is copied, so that a large terrain is resident once
// and not twice. The terrain's heights are gone afterwards; a second GetHeights gets the lowest
// elevation throughout.
THostServices MakeHandOverServices(THostTerrain& terrain);
