// What the look of the frames does with the terrain itself, one way for play and export: the relief
// exaggerated with the flight's heights, and the sun placed over the terrain at a date and time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flight/path_records.h"
#include "host/dem/host_terrain.h"
#include "render/sun.h"

// Scales the terrain's heights by `factor` about its lowest elevation, Y' = low + (Y - low) x factor,
// and the frames' cameras and targets with them (a target without a height keeps its -1), so that a
// camera stays as high above the relief, relative to it, as it was. A factor of 1 changes nothing.
// Throws THostError, changing nothing, when a height would leave the range of a single (naming the
// frame by its number, the first being `firstNumber`).
void Exaggerate(double factor, THostTerrain& terrain, std::vector<TScriptFrame>& frames, int firstNumber = 0);

// The frames alone scaled so, over `unscaled`, the terrain as it was before it was scaled; checked
// and refused as Exaggerate checks them.
void ExaggerateFrames(double factor, const THostTerrain& unscaled, std::vector<TScriptFrame>& frames,
                      int firstNumber = 0);

// A copy of the terrain, its grid a buffer of its own (for a preview that exaggerates it and keeps
// the host's). Throws std::bad_alloc.
std::unique_ptr<THostTerrain> CopyOfTerrain(const THostTerrain& terrain);

// "YYYY-MM-DD HH:MM", a date and a local mean solar time. Throws THostError naming --sun-at otherwise.
TSolarTime ReadSolarTime(const std::string& text);

// The sun over the terrain's centre at `time`: its latitude through GDAL's transformation. Throws
// THostError for a terrain without a map projection and for a time when the sun is below the
// horizon there.
TSunPosition SunOverTerrainAt(const TSolarTime& time, const THostTerrain& terrain);
