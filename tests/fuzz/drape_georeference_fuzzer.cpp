// Fuzz target: the drape's georeference. The bytes are up to three lines: a geotransform (six numbers
// as a VRT writes them), the image's size ("W H", each taken within 1 to 4096) and its spatial
// reference (anything GDAL takes: "EPSG:4326", WKT, ...). They make a VRT over a small RGB GeoTIFF,
// laid as the drape over a 1 km terrain in UTM zone 32 N and over one without a spatial reference.
// Either the drape is refused with one line naming --drape and the file, or its texture is one the
// renderer can take: within the texture limits, over finite world bounds, sampled without fault.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gdal_priv.h>
#include <sstream>
#include <string>

#include "fuzz/scratch_folder.h"
#include "fuzz/served_terrain.h"
#include "host/dem/drape_loader.h"
#include "host/dem/gdal_setup.h"
#include "host/kit/host_error.h"
#include "host/utm_square_terrain.h"

namespace {

const char* const Target = "drape_georeference_fuzzer";

// Text as it may stand in a VRT's element: its own markup escaped, so that the bytes stay the
// georeference and do not become other elements.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else if (c != '\0')
            escaped += c;
    }
    return escaped;
}

void WriteTile(const std::string& path)
{
    RegisterGdal();
    GDALDataset* tile =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 4, 4, 3, GDT_Byte, nullptr);
    if (tile == nullptr) Fault(Target, "cannot write the tile", path);
    uint8_t cells[16];
    for (int band = 1; band <= 3; ++band) {
        for (int i = 0; i < 16; ++i) cells[i] = uint8_t(40 * band + 10 * i);
        if (tile->GetRasterBand(band)->RasterIO(GF_Write, 0, 0, 4, 4, cells, 4, 4, GDT_Byte, 0, 0) != CE_None)
            Fault(Target, "cannot write the tile's pixels", path);
    }
    GDALClose(tile);
}

const TScratchFolder& Folder()
{
    static const TScratchFolder folder("drape");
    static const bool filled = (WriteTile(folder.File("tile.tif")), true);
    (void)filled;
    return folder;
}

THostTerrain Terrain(bool withSrs)
{
    THostTerrain terrain = UtmSquareTerrain();
    if (!withSrs) terrain.SpatialReferenceWkt.clear();
    return terrain;
}

void Lay(const std::string& path, const THostTerrain& terrain)
{
    try {
        const auto drape = LoadDrape(path, terrain);
        if (drape->Width() < 1 || drape->Height() < 1 || drape->Width() > 16384 || drape->Height() > 16384)
            Fault(Target, "a texture outside the limits");
        TColour colour;
        for (const double x : {0.0, 250.0, 500.0, 999.0})
            for (const double z : {0.0, 500.0, 999.0}) {
                const double cover = drape->Sample(x, z, 1, colour);
                if (!(cover >= 0 && cover <= 1)) Fault(Target, "a coverage outside 0 to 1");
                if (cover > 0 &&
                    !(std::isfinite(colour.Red) && std::isfinite(colour.Green) && std::isfinite(colour.Blue)))
                    Fault(Target, "a colour that is not finite");
            }
    } catch (const THostError& error) {
        const std::string message = error.what();
        if (message.rfind("--drape " + path + ": ", 0) != 0 || message.find('\n') != std::string::npos)
            Fault(Target, "a message that is not one line naming --drape and the file:", message);
    } catch (const std::exception& error) {
        Fault(Target, "an exception that is not the host's:", error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string transform, dimensions, srs;
    std::getline(lines, transform);
    std::getline(lines, dimensions);
    std::getline(lines, srs);
    long long width = 4, height = 4;
    std::istringstream(dimensions) >> width >> height;
    width = std::clamp(width, 1LL, 4096LL);
    height = std::clamp(height, 1LL, 4096LL);

    std::string bands;
    for (int band = 1; band <= 3; ++band)
        bands += "<VRTRasterBand dataType=\"Byte\" band=\"" + std::to_string(band) +
                 "\"><SimpleSource><SourceFilename relativeToVRT=\"1\">tile.tif</SourceFilename><SourceBand>" +
                 std::to_string(band) + "</SourceBand></SimpleSource></VRTRasterBand>";
    const std::string path = Folder().File("drape.vrt");
    {
        std::ofstream file(path, std::ios::trunc);
        file << "<VRTDataset rasterXSize=\"" << width << "\" rasterYSize=\"" << height << "\">";
        if (!srs.empty()) file << "<SRS>" << Escaped(srs) << "</SRS>";
        if (!transform.empty()) file << "<GeoTransform>" << Escaped(transform) << "</GeoTransform>";
        file << bands << "</VRTDataset>";
        if (!file) Fault(Target, "cannot write the drape", path);
    }
    static const THostTerrain projected = Terrain(true), plain = Terrain(false);
    Lay(path, projected);
    Lay(path, plain);
    return 0;
}
