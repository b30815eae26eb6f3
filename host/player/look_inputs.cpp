/*
 * Loads the optional colour file, surround and drape once, then lends them to the render settings
 * as plain pointers, null for each one the options leave out.
 */
#include "host/player/look_inputs.h"

#include "host/dem/drape_loader.h"
#include "host/player/colour_file.h"
#include "host/player/surround_loader.h"

TLookInputs::TLookInputs(const TPlayOptions& options, const THostTerrain& terrain)
{
    if (!options.ColourFile.empty())
        FColours = ColourTableFor(ReadColourFile(options.ColourFile), terrain.MinElevation, terrain.MaxElevation,
                                  options.HeightFactor());
    if (!options.Surround.empty()) {
        FSurround = std::make_unique<THostTerrain>(LoadSurround(options.Surround, terrain, options.HeightFactor()));
        FSurroundField = std::make_unique<THeightField>(FSurround->GridView());
    }
    // Must follow the surround, which the drape loader is handed: null here means none was asked
    // for.
    if (!options.Drape.empty()) FDrape = LoadDrape(options.Drape, terrain, FSurround.get());
}

void TLookInputs::Apply(TRenderSettings& settings) const
{
    // All three are assigned even when null, so settings used before keep no pointer to earlier
    // inputs.
    settings.Drape = FDrape.get();
    settings.ColourTable = FColours ? &*FColours : nullptr;
    settings.Surround = FSurroundField.get();
}
