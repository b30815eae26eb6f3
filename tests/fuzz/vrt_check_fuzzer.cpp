// Fuzz target: the bytes are a VRT given as the terrain, in a folder that also holds a small GeoTIFF
// (tile.tif: 4 x 3 cells of 10 m in UTM zone 32 N) and a VRT over it (tile.vrt) for its sources to
// name. The VRT check and GDAL open it; one of at most 2^20 cells is then loaded, served at most 64
// cells a side. Either the
// load is refused with one line, or the terrain is one a plug-in can take (served_terrain.h).
#include <cstdint>
#include <fstream>
#include <gdal_priv.h>
#include <string>

#include "fuzz/scratch_folder.h"
#include "fuzz/served_terrain.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/raster_file.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"

namespace {

const char* const Target = "vrt_check_fuzzer";
constexpr double MaxLoadedCells = 1 << 20;

void WriteTile(const std::string& path)
{
    RegisterGdal();
    GDALDataset* tile =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 4, 3, 1, GDT_Float32, nullptr);
    if (tile == nullptr) Fault(Target, "cannot write the tile", path);
    float cells[12] = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 260};
    double transform[6] = {500000, 10, 0, 5000030, 0, -10};
    tile->SetGeoTransform(transform);
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    tile->SetSpatialRef(&utm);
    if (tile->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 3, cells, 4, 3, GDT_Float32, 0, 0) != CE_None)
        Fault(Target, "cannot write the tile's cells", path);
    GDALClose(tile);
}

const TScratchFolder& Folder()
{
    static const TScratchFolder folder("vrt");
    static const bool filled = [] {
        WriteTile(folder.File("tile.tif"));
        std::ofstream(folder.File("tile.vrt"))
            << "<VRTDataset rasterXSize=\"4\" rasterYSize=\"3\"><GeoTransform>500000,10,0,5000030,0,-10"
               "</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename "
               "relativeToVRT=\"1\">tile.tif</SourceFilename><SourceBand>1</SourceBand></SimpleSource>"
               "</VRTRasterBand></VRTDataset>";
        return true;
    }();
    (void)filled;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder().File("input.vrt");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!file) Fault(Target, "cannot write the input file", path);
    }
    try {
        // Averaging up to 2^32 cells is what the loader does for a raster that large: slow by design,
        // so only smaller ones are loaded past the checks and GDAL's open.
        const TRasterFile raster(path);
        const double cells = double(raster.Dataset().GetRasterXSize()) * raster.Dataset().GetRasterYSize();
        if (cells <= MaxLoadedCells) CheckServed(LoadTerrainFile(path, {.MaxSize = 64}), Target);
    } catch (const THostError& error) {
        const std::string message = error.what();
        if (message.empty() || message.find('\n') != std::string::npos || message.find(": ") == std::string::npos)
            Fault(Target, "a message that is not one line naming a file:", message);
    } catch (const std::exception& error) {
        Fault(Target, "an exception that is not the host's:", error.what());
    }
    return 0;
}
