// Drapes read through GDAL: laid by a georeference in the terrain's own coordinates, warped from
// another spatial reference, stretched when without one; palettes and transparency; and the refused
// files.
#include "host/dem/drape_loader.h"

#include <cmath>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>

#include "host/kit/host_error.h"
#include "host_test_support.h"

namespace {

// A 1 km square terrain in UTM zone 32 N, east 500000 .. 501000 and north 5000000 .. 5001000, served
// with its local origin at the north-west corner: world X 0 .. 1000 east, Z 0 .. 1000 south.
THostTerrain UtmTerrain()
{
    THostTerrain terrain;
    terrain.Width = 100;
    terrain.Depth = 100;
    terrain.WorldMinX = 0;
    terrain.WorldMaxX = 1000;
    terrain.WorldMinZ = 0;
    terrain.WorldMaxZ = 1000;
    terrain.OriginX = 500000;
    terrain.OriginZ = -5001000;
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    char* wkt = nullptr;
    utm.exportToWkt(&wkt);
    terrain.SpatialReferenceWkt = wkt;
    CPLFree(wkt);
    return terrain;
}

using TPainter = std::function<std::array<uint8_t, 4>(int column, int row)>;

// A GeoTIFF of `bands` bytes per pixel (3 or 4), each pixel painted by `paint`, with an optional
// geotransform and spatial reference (EPSG code, 0 for none).
void WriteImage(const std::string& path, int width, int height, int bands, const TPainter& paint,
                const double* transform = nullptr, int epsg = 0)
{
    GDALAllRegister();
    GDALDataset* dataset =
        GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), width, height, bands, GDT_Byte, nullptr);
    ASSERT_NE(dataset, nullptr);
    std::vector<uint8_t> band(size_t(width) * height);
    for (int b = 0; b < bands; ++b) {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                band[size_t(row) * width + column] = paint(column, row)[size_t(b)];
        ASSERT_EQ(dataset->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, 0, width, height, band.data(), width, height,
                                                          GDT_Byte, 0, 0),
                  CE_None);
    }
    if (bands == 4) dataset->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
    if (transform != nullptr) dataset->SetGeoTransform(const_cast<double*>(transform));
    if (epsg != 0) {
        OGRSpatialReference srs;
        srs.importFromEPSG(epsg);
        dataset->SetSpatialRef(&srs);
    }
    GDALClose(dataset);
}

std::array<uint8_t, 4> Red(int, int)
{
    return {200, 30, 20, 255};
}

// The drape's colour at world (x, z), sharp, and its coverage.
double ColourAt(const TDrapeTexture& drape, double x, double z, TColour& colour)
{
    return drape.Sample(x, z, 0, colour);
}

void ExpectColour(const TColour& colour, double red, double green, double blue, const std::string& what,
                  double tolerance = 3)
{
    EXPECT_NEAR(colour.Red, red, tolerance) << what;
    EXPECT_NEAR(colour.Green, green, tolerance) << what;
    EXPECT_NEAR(colour.Blue, blue, tolerance) << what;
}

TEST(DrapeLoader, InTheTerrainsCoordinatesItLiesWhereItsGeoreferenceSays)
{
    TTempDir dir;
    // The east half of the terrain only: east 500500 .. 501000, 5 m pixels; red north of 5000500,
    // blue south of it.
    const double transform[6] = {500500, 5, 0, 5001000, 0, -5};
    WriteImage(
        dir.File("east.tif"), 100, 200, 3,
        [](int, int row) {
            return row < 100 ? std::array<uint8_t, 4>{200, 30, 20, 255} : std::array<uint8_t, 4>{20, 40, 210, 255};
        },
        transform, 32632);
    const THostTerrain terrain = UtmTerrain();
    const auto drape = LoadDrape(dir.File("east.tif"), terrain);
    TColour colour;
    EXPECT_EQ(ColourAt(*drape, 250, 500, colour), 0) << "the west half is left to the palette";
    EXPECT_NEAR(ColourAt(*drape, 750, 250, colour), 1, 1e-9);
    ExpectColour(colour, 200, 30, 20, "north-east");
    EXPECT_NEAR(ColourAt(*drape, 750, 750, colour), 1, 1e-9);
    ExpectColour(colour, 20, 40, 210, "south-east");

    // Neither with a spatial reference: laid by the same coordinates.
    THostTerrain plain = UtmTerrain();
    plain.SpatialReferenceWkt.clear();
    WriteImage(
        dir.File("plain.tif"), 100, 200, 3,
        [](int, int row) {
            return row < 100 ? std::array<uint8_t, 4>{200, 30, 20, 255} : std::array<uint8_t, 4>{20, 40, 210, 255};
        },
        transform);
    const auto laid = LoadDrape(dir.File("plain.tif"), plain);
    EXPECT_EQ(ColourAt(*laid, 250, 500, colour), 0);
    EXPECT_NEAR(ColourAt(*laid, 750, 750, colour), 1, 1e-9);
    ExpectColour(colour, 20, 40, 210, "south-east, no spatial reference");
}

TEST(DrapeLoader, InAnotherSpatialReferenceItIsWarpedOntoTheTerrain)
{
    TTempDir dir;
    const THostTerrain terrain = UtmTerrain();
    // The terrain's centre meridian and parallel in longitude and latitude.
    OGRSpatialReference utm, geographic;
    utm.importFromEPSG(32632);
    geographic.importFromEPSG(4326);
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toGeographic(OGRCreateCoordinateTransformation(&utm, &geographic));
    double x = 500500, y = 5000500;
    ASSERT_TRUE(toGeographic->Transform(1, &x, &y));
    // 0.02 degrees each way, green west of the centre meridian and yellow east of it.
    const double transform[6] = {x - 0.02, 0.0002, 0, y + 0.02, 0, -0.0002};
    WriteImage(
        dir.File("geographic.tif"), 200, 200, 3,
        [](int column, int) {
            return column < 100 ? std::array<uint8_t, 4>{40, 160, 60, 255} : std::array<uint8_t, 4>{230, 220, 40, 255};
        },
        transform, 4326);
    const auto drape = LoadDrape(dir.File("geographic.tif"), terrain);
    TColour colour;
    // The meridian runs through the centre of the terrain, near enough at this scale (a 1 km square
    // 9 degrees east of the zone's central meridian turns by about 1.4 degrees).
    EXPECT_NEAR(ColourAt(*drape, 300, 500, colour), 1, 1e-9);
    ExpectColour(colour, 40, 160, 60, "west");
    EXPECT_NEAR(ColourAt(*drape, 700, 500, colour), 1, 1e-9);
    ExpectColour(colour, 230, 220, 40, "east");
}

TEST(DrapeLoader, WithoutAGeoreferenceItIsStretchedOverTheGrid)
{
    TTempDir dir;
    // Red on the left half, with a transparent quarter at the bottom right.
    WriteImage(dir.File("stretch.tif"), 40, 20, 4, [](int column, int row) {
        if (column < 20) return std::array<uint8_t, 4>{200, 30, 20, 255};
        return row < 10 ? std::array<uint8_t, 4>{20, 40, 210, 255} : std::array<uint8_t, 4>{255, 255, 255, 0};
    });
    const THostTerrain terrain = UtmTerrain();
    const auto drape = LoadDrape(dir.File("stretch.tif"), terrain);
    TColour colour;
    EXPECT_NEAR(ColourAt(*drape, 100, 900, colour), 1, 1e-9);
    ExpectColour(colour, 200, 30, 20, "left");
    EXPECT_NEAR(ColourAt(*drape, 900, 100, colour), 1, 1e-9);
    ExpectColour(colour, 20, 40, 210, "top right");
    EXPECT_EQ(ColourAt(*drape, 900, 900, colour), 0) << "transparent";
}

TEST(DrapeLoader, PalettedImagesTakeTheirTablesColours)
{
    TTempDir dir;
    GDALAllRegister();
    // PNG keeps the palette's alpha (TIFF's palettes have none).
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 4, 4, 1, GDT_Byte, nullptr);
    ASSERT_NE(dataset, nullptr);
    GDALColorTable table;
    const GDALColorEntry brown{150, 100, 50, 255}, clear{0, 0, 0, 0};
    table.SetColorEntry(0, &brown);
    table.SetColorEntry(1, &clear);
    dataset->GetRasterBand(1)->SetColorTable(&table);
    uint8_t indices[16] = {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1};
    ASSERT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 4, indices, 4, 4, GDT_Byte, 0, 0), CE_None);
    GDALDataset* png = GetGDALDriverManager()->GetDriverByName("PNG")->CreateCopy(dir.File("map.png").c_str(), dataset,
                                                                                  FALSE, nullptr, nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    GDALClose(png);
    GDALClose(dataset);
    const auto drape = LoadDrape(dir.File("map.png"), UtmTerrain());
    TColour colour;
    EXPECT_NEAR(ColourAt(*drape, 200, 500, colour), 1, 1e-9);
    ExpectColour(colour, 150, 100, 50, "the palette's brown");
    EXPECT_EQ(ColourAt(*drape, 800, 500, colour), 0) << "the palette's transparent entry";
}

TEST(DrapeLoader, RefusedFilesNameTheOptionAndTheFile)
{
    TTempDir dir;
    WriteText(dir.File("notes.txt"), "not an image\n");
    const double far[6] = {700000, 5, 0, 5001000, 0, -5};
    WriteImage(dir.File("far.tif"), 20, 20, 3, Red, far, 32632);
    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {dir.File("notes.txt"), "not an image GDAL can read"},
        // A missing file is said to be missing; a pipe is refused, not waited on.
        {dir.File("missing.tif"), "no such file"},
        {dir.File("pipe.tif"), "not a regular file (a pipe, a device or a socket)"},
        {"/dev/zero", "not a regular file (a pipe, a device or a socket)"},
        {dir.File("far.tif"), "does not overlap the terrain"},
    };
    ASSERT_EQ(::mkfifo(dir.File("pipe.tif").c_str(), 0600), 0);
    for (const auto& c : cases) {
        try {
            LoadDrape(c.File, UtmTerrain());
            ADD_FAILURE() << c.File << " was taken";
        } catch (const THostError& error) {
            const std::string text = error.what();
            EXPECT_EQ(text.rfind("--drape " + c.File + ": ", 0), 0u) << text;
            EXPECT_NE(text.find(c.Message), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        }
    }
}

TEST(DrapeLoader, MipLevelsAverageDistantGround)
{
    TTempDir dir;
    // A fine checkerboard of black and white: from afar, grey.
    WriteImage(dir.File("checks.tif"), 256, 256, 3, [](int column, int row) {
        const uint8_t v = ((column + row) & 1) != 0 ? 255 : 0;
        return std::array<uint8_t, 4>{v, v, v, 255};
    });
    const auto drape = LoadDrape(dir.File("checks.tif"), UtmTerrain());
    TColour colour;
    // A footprint of 16 texels (a texel is about 3.9 m).
    ASSERT_NEAR(drape->Sample(501.3, 497.2, 62.5, colour), 1, 1e-9);
    // The mip levels hold 5 bits of red and blue: within half a step of 255 / 31.
    ExpectColour(colour, 127.5, 127.5, 127.5, "far", 4.2);
    // Near, one texel or the other.
    drape->Sample(1.95, 1.95, 0, colour);
    EXPECT_TRUE(colour.Red < 5 || colour.Red > 250) << colour.Red;
    // Three bytes a texel and a third of that in the mip levels, at most.
    EXPECT_LE(double(drape->Bytes()), 4.0 * 256 * 256);
}

}  // namespace
