// The files that the look of the frames reads beside the terrain (a drape, a colour file, the land
// around it), read and checked once for a run and held while it renders.
#pragma once

#include <memory>
#include <optional>

#include "host/dem/host_terrain.h"
#include "host/player/play_options.h"
#include "render/colour_table.h"
#include "render/drape_texture.h"
#include "render/height_field.h"
#include "render/render_settings.h"

class TLookInputs {
public:
    // Reads what `options` name over the (exaggerated) terrain; throws THostError naming the option
    // and the file for one that is refused.
    TLookInputs(const TPlayOptions& options, const THostTerrain& terrain);

    // Points the settings at what was read; the inputs must outlive them.
    void Apply(TRenderSettings& settings) const;

private:
    std::unique_ptr<TDrapeTexture> FDrape;
    std::optional<TColourTable> FColours;
    // The surround's grid and its pyramid, which holds a view of it: neither moves once made.
    std::unique_ptr<THostTerrain> FSurround;
    std::unique_ptr<THeightField> FSurroundField;
};
