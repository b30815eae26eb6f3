#include "host/player/look_inputs.h"

#include "host/player/colour_file.h"
#include "host/player/drape_loader.h"

TLookInputs::TLookInputs(const TPlayOptions& options, const THostTerrain& terrain)
{
    if (!options.ColourFile.empty())
        FColours = ColourTableFor(ReadColourFile(options.ColourFile), terrain.MinElevation, terrain.MaxElevation,
                                  options.HeightFactor());
    if (!options.Drape.empty()) FDrape = LoadDrape(options.Drape, terrain);
}

void TLookInputs::Apply(TRenderSettings& settings) const
{
    settings.Drape = FDrape.get();
    settings.ColourTable = FColours ? &*FColours : nullptr;
}
