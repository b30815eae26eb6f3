#include "host/dem/raster_inputs.h"

#include <filesystem>
#include <gdal_priv.h>

#include "host/dem/asc_terrain.h"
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
    // The raster has been read by now, so GDAL opens it again without surprises.
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    if (dataset == nullptr) return;
    char** files = dataset->GetFileList();
    for (char** file = files; file != nullptr && *file != nullptr; ++file) NoteRunInput(*file, sidecar);
    CSLDestroy(files);
    GDALClose(dataset);
}
