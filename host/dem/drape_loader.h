// An image GDAL reads (RGB, RGBA, grey, paletted: an orthophoto, a scanned map) made into the drape
// the renderer lays over the ground.
//
// With a georeference it is laid by its coordinates: warped into the terrain's spatial reference when
// both have one and they differ, otherwise read in the terrain's own coordinates (also when neither
// has one). Without a georeference it is stretched over the whole grid. Transparent parts (an alpha
// band, no-data, a mask, palette entries with alpha) keep the ground's colours.
#pragma once

#include <memory>
#include <string>

#include "host/dem/host_terrain.h"
#include "render/drape_texture.h"

// Throws THostError, naming --drape and the file, for an image GDAL cannot read, one with a band
// layout that is not a picture, or one that does not overlap the terrain. A georeferenced image also
// covers the land `around` the terrain (the surround, in the same world coordinates) where it reaches.
std::unique_ptr<TDrapeTexture> LoadDrape(const std::string& path, const THostTerrain& terrain,
                                         const THostTerrain* around = nullptr);
