#include "host/dem/raster_inputs.h"

#include <filesystem>
#include <gdal_priv.h>

#include "host/dem/asc_terrain.h"
#include "host/dem/raster_file.h"
#include "host/kit/host_error.h"
#include "host/kit/run_inputs.h"

void NoteRasterInputs(const std::string& path, const std::string& role)
{
    NoteRunInput(path, role);
    const std::string sidecar = "a file of " + role + " " + path;
    if (IsAsciiGridName(path)) {
        for (const char* extension : {".prj", ".PRJ"})
            NoteRunInput(std::filesystem::path(path).replace_extension(extension).string(), sidecar);
        return;
    }
    // The raster has been read by now; it is opened again as it was, checks and all.
    try {
        const TRasterFile raster(path);
        char** files = raster.Dataset().GetFileList();
        for (char** file = files; file != nullptr && *file != nullptr; ++file) NoteRunInput(*file, sidecar);
        CSLDestroy(files);
    } catch (const THostError&) {
        // It was refused as it was read; nothing more of it is read.
    }
}
