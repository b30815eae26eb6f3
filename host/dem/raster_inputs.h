// The files read with a raster, noted as inputs of the run (host/kit/run_inputs.h): the raster itself,
// the .prj of an ASCII grid, the sidecars and sources GDAL names for anything else.
#pragma once

#include <string>

// Notes the raster at `path` and its files; `role` is "the terrain" or "the drape".
void NoteRasterInputs(const std::string& path, const std::string& role);
