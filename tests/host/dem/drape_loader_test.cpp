// Drapes read through GDAL: laid by a georeference in the terrain's own coordinates, warped from
// another spatial reference, stretched when without one; palettes and transparency; the refused
// files, which a drape is checked for as a terrain is, whatever the terrain; and what reading one
// costs.
#include "host/dem/drape_loader.h"

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <unistd.h>

#include "deadline.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "silent_server.h"
#include "utm_square_terrain.h"

namespace {

THostTerrain UtmTerrain()
{
    return UtmSquareTerrain();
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
    double x = 0, y = 0;
    ASSERT_TRUE(UtmSquareCentreInDegrees(x, y));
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

// The image is read in bands of rows on several threads: each row lands where it lies. Its rows are
// numbered in green from north to south; down the terrain's middle the number grows steadily, with no
// jump where one band of rows meets the next.
TEST(DrapeLoader, AWarpedImagesRowsLandWhereTheyLieWhicheverThreadReadThem)
{
    TTempDir dir;
    double x = 0, y = 0;
    ASSERT_TRUE(UtmSquareCentreInDegrees(x, y));
    // 256 rows of 3.3 m over the middle 850 m of the 1 km terrain, 64 columns wide.
    const double transform[6] = {x - 32 * 0.00003, 0.00003, 0, y + 128 * 0.00003, 0, -0.00003};
    WriteImage(
        dir.File("rows.tif"), 64, 256, 3,
        [](int, int row) {
            return std::array<uint8_t, 4>{200, uint8_t(row), 20, 255};
        },
        transform, 4326);
    const auto drape = LoadDrape(dir.File("rows.tif"), UtmTerrain());
    TColour colour;
    double last = -1;
    int lastZ = 0, covered = 0;
    for (int z = 0; z <= 1000; z += 5) {
        if (ColourAt(*drape, 500, z, colour) < 1) continue;
        ++covered;
        // A row is 3.3 m: a third of a row a metre, a band out of place tens of rows at once.
        if (last >= 0) {
            EXPECT_GE(colour.Green, last) << "z " << z;
            EXPECT_LE(colour.Green, last + 0.35 * (z - lastZ)) << "z " << z;
        }
        last = colour.Green, lastZ = z;
    }
    EXPECT_GT(covered, 150);
    EXPECT_GT(last, 240);
}

// Where an image warped from another spatial reference leaves ground out without an alpha band: by
// each band's no-data value, or by a mask.
TEST(DrapeLoader, WarpedImagesKeepTheirNoDataAndMasksTransparent)
{
    double x = 0, y = 0;
    ASSERT_TRUE(UtmSquareCentreInDegrees(x, y));
    const double transform[6] = {x - 0.02, 0.0002, 0, y + 0.02, 0, -0.0002};
    // Black west of the centre meridian, green east of it.
    const TPainter paint = [](int column, int) {
        return column < 100 ? std::array<uint8_t, 4>{0, 0, 0, 255} : std::array<uint8_t, 4>{40, 160, 60, 255};
    };
    const struct {
        const char* What;
        std::function<void(GDALDataset&)> LeaveOut;
    } cases[] = {
        {"no-data 0 on each band",
         [](GDALDataset& image) {
             for (int band = 1; band <= 3; ++band) image.GetRasterBand(band)->SetNoDataValue(0);
         }},
        {"a mask",
         [](GDALDataset& image) {
             ASSERT_EQ(image.CreateMaskBand(GMF_PER_DATASET), CE_None);
             std::vector<uint8_t> mask(200 * 200);
             for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 200 < 100 ? 0 : 255;
             ASSERT_EQ(image.GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Write, 0, 0, 200, 200, mask.data(), 200, 200,
                                                                       GDT_Byte, 0, 0),
                       CE_None);
         }},
    };
    for (const auto& row : cases) {
        TTempDir dir;
        const std::string file = dir.File("holes.tif");
        WriteImage(file, 200, 200, 3, paint, transform, 4326);
        GDALDataset* image = GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
        ASSERT_NE(image, nullptr);
        row.LeaveOut(*image);
        GDALClose(image);
        const auto drape = LoadDrape(file, UtmTerrain());
        TColour colour;
        EXPECT_EQ(ColourAt(*drape, 300, 500, colour), 0) << row.What << ": left to the palette";
        EXPECT_NEAR(ColourAt(*drape, 700, 500, colour), 1, 1e-9) << row.What;
        ExpectColour(colour, 40, 160, 60, std::string(row.What) + ": east");
        // Across the edge the left-out black is never blended in: what is covered is green throughout.
        int edgeColours = 0;
        for (int x = 300; x <= 700; ++x)
            if (ColourAt(*drape, x, 500, colour) > 0 && std::abs(colour.Green - 160) > 1) ++edgeColours;
        EXPECT_EQ(edgeColours, 0) << row.What;
    }
}

TEST(DrapeLoader, ItCoversTheLandAroundTheTerrainWhereItReaches)
{
    TTempDir dir;
    // Red over 3 km square round the 1 km terrain, in its own spatial reference.
    const double transform[6] = {499000, 10, 0, 5002000, 0, -10};
    WriteImage(dir.File("wide.tif"), 300, 300, 3, Red, transform, 32632);
    const THostTerrain terrain = UtmTerrain();
    THostTerrain around;
    around.WorldMinX = around.WorldMinZ = -2000;
    around.WorldMaxX = around.WorldMaxZ = 3000;
    TColour colour;
    EXPECT_EQ(ColourAt(*LoadDrape(dir.File("wide.tif"), terrain), -500, 500, colour), 0)
        << "without the land around, the texture ends with the grid";
    const auto drape = LoadDrape(dir.File("wide.tif"), terrain, &around);
    EXPECT_NEAR(ColourAt(*drape, -500, 500, colour), 1, 1e-9) << "west of the grid";
    ExpectColour(colour, 200, 30, 20, "west of the grid");
    EXPECT_NEAR(ColourAt(*drape, 500, 1500, colour), 1, 1e-9) << "south of the grid";
    EXPECT_EQ(ColourAt(*drape, -1500, 500, colour), 0) << "beyond the image";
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

// The message of loading `file` as the drape over `terrain`, or "loaded".
std::string DrapeMessage(const std::string& file, const THostTerrain& terrain = UtmTerrain())
{
    try {
        LoadDrape(file, terrain);
        return "loaded";
    } catch (const THostError& error) {
        return error.what();
    }
}

std::string Vrt(const std::string& bands, int width = 20, int height = 20)
{
    return "<VRTDataset rasterXSize=\"" + std::to_string(width) + "\" rasterYSize=\"" + std::to_string(height) + "\">" +
           bands + "</VRTDataset>";
}

std::string SourceBand(const std::string& sources)
{
    return "<VRTRasterBand dataType=\"Byte\" band=\"1\">" + sources + "</VRTRasterBand>";
}

std::string Source(const std::string& file)
{
    return "<SimpleSource><SourceFilename relativeToVRT=\"1\">" + file +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>";
}

// A GeoTIFF of width x height RGB pixels with no block written: a few bytes on disk however large.
void WriteSparseImage(const std::string& path, int width, int height, const double* transform = nullptr)
{
    GDALAllRegister();
    const char* options[] = {"SPARSE_OK=TRUE", nullptr};
    GDALDataset* dataset = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
        path.c_str(), width, height, 3, GDT_Byte, const_cast<char**>(options));
    ASSERT_NE(dataset, nullptr);
    if (transform != nullptr) dataset->SetGeoTransform(const_cast<double*>(transform));
    GDALClose(dataset);
}

TEST(DrapeLoader, RefusedFilesNameTheOptionAndTheFileAndSayWhatIsWrong)
{
    TTempDir dir;
    WriteText(dir.File("notes.txt"), "not an image\n");
    const double far[6] = {700000, 5, 0, 5001000, 0, -5};
    WriteImage(dir.File("far.tif"), 20, 20, 3, Red, far, 32632);
    ::mkdir(dir.File("folder.tif").c_str(), 0700);
    // A GeoTIFF cut short in its pixels.
    WriteImage(dir.File("whole.tif"), 200, 200, 3, Red);
    {
        std::ifstream whole(dir.File("whole.tif"), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(whole), std::istreambuf_iterator<char>()};
        std::ofstream(dir.File("truncated.tif"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    WriteText(dir.File("loop.vrt"), Vrt(SourceBand(Source("loop.vrt"))));
    WriteText(dir.File("secret.txt"), std::string(400, 'S'));
    WriteText(dir.File("raw.vrt"),
              Vrt("<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\"><SourceFilename "
                  "relativeToVRT=\"1\">secret.txt</SourceFilename></VRTRasterBand>"));
    // Ten sources each covering the whole, four levels down: 10^4 reads of a pixel.
    WriteImage(dir.File("tile.tif"), 20, 20, 3, Red);
    std::string below = "tile.tif";
    for (int level = 4; level >= 1; --level) {
        std::string sources;
        for (int copy = 0; copy < 10; ++copy) sources += Source(below);
        below = "fan" + std::to_string(level) + ".vrt";
        WriteText(dir.File(below), Vrt(SourceBand(sources)));
    }
    // ESRI's raw format: a header beside any file makes its bytes pixels.
    ::symlink(dir.File("secret.txt").c_str(), dir.File("leak.bil").c_str());
    WriteText(dir.File("leak.hdr"), "NROWS 20\nNCOLS 20\nNBANDS 1\nNBITS 8\nBYTEORDER I\nLAYOUT BIL\n");
    WriteText(dir.File("leak.vrt"), Vrt(SourceBand(Source("leak.bil"))));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double notFinite[6] = {nan, 5, 0, 5001000, 0, -5};
    WriteImage(dir.File("nan.tif"), 20, 20, 3, Red, notFinite, 32632);
    // A GeoTIFF cannot hold cells of no size; a VRT can.
    WriteText(dir.File("flat.vrt"), Vrt("<SRS>EPSG:32632</SRS><GeoTransform>500000,0,0,5001000,0,-5</GeoTransform>" +
                                        SourceBand(Source("tile.tif"))));
    // Coordinates beyond a single's range in another spatial reference: GDAL would take minutes
    // projecting them.
    WriteText(dir.File("beyond.vrt"), Vrt("<SRS>EPSG:3857</SRS><GeoTransform>1e308,1,0,1e308,0,-1</GeoTransform>" +
                                          SourceBand(Source("tile.tif"))));
    // 200000^2 pixels of 5 mm over the whole terrain, and no overviews.
    const double fine[6] = {500000, 0.005, 0, 5001000, 0, -0.005};
    WriteSparseImage(dir.File("sparse.tif"), 200000, 200000, fine);

    const struct {
        std::string File;
        std::string Message;  // after "--drape FILE: "
    } cases[] = {
        {"notes.txt", "not a raster of a format terrain-host reads"},
        {"missing.tif", "no such file"},
        {"folder.tif", "is a directory"},
        {"far.tif", "does not overlap the terrain"},
        {"truncated.tif", "cannot read its pixels (the file is cut short"},
        {"loop.vrt", "refers to itself"},
        {"raw.vrt", "a raw-band VRT"},
        {"fan1.vrt", "reads each of its cells 10000 times"},
        {"leak.bil", "not a raster of a format terrain-host reads"},
        {"leak.vrt", "its source 'leak.bil' is no raster of a format terrain-host reads"},
        {"nan.tif", "its geotransform is not finite"},
        {"flat.vrt", "its cells are 0 x 5 m on the ground"},
        {"beyond.vrt", "its coordinates reach (1e+308, 1e+308), beyond a single's range"},
        {"sparse.tif", "200000 x 200000 pixels are too many to read"},
        {"/vsimem/x.tif", "one of GDAL's virtual files"},
        {"/dev/zero", "not a regular file (a pipe, a device or a socket)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string file = c.File[0] == '/' ? c.File : dir.File(c.File);
        const std::string text = DrapeMessage(file);
        EXPECT_EQ(text.rfind("--drape " + file + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.Message), std::string::npos) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    // A file the user may not read, through a link: said so (root reads every file).
    if (::geteuid() != 0) {
        WriteImage(dir.File("private.tif"), 20, 20, 3, Red);
        ::chmod(dir.File("private.tif").c_str(), 0);
        ::symlink(dir.File("private.tif").c_str(), dir.File("link.tif").c_str());
        EXPECT_EQ(DrapeMessage(dir.File("link.tif")),
                  "--drape " + dir.File("link.tif") + ": cannot read the file (Permission denied)");
    }
}

TEST(DrapeLoader, PipesAndServersAreRefusedWithoutWaitingOnThem)
{
    TSilentServer server;
    ASSERT_TRUE(server.Listening());
    const std::string url = "/vsicurl/" + server.Url("/x.tif");

    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.tif").c_str(), 0600), 0);
    WriteText(dir.File("pipe.vrt"), Vrt(SourceBand(Source("pipe.tif"))));
    const struct {
        std::string File;
        std::string Message;
    } cases[] = {
        {url, url + ": one of GDAL's virtual files"},
        {dir.File("pipe.tif"), "pipe.tif: not a regular file"},
        {dir.File("pipe.vrt"), "pipe.tif: not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::string message;
        {
            const TDeadline deadline(
                [&] {
                    if (const int fd = ::open(dir.File("pipe.tif").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        ::close(fd);
                    server.Shut();
                },
                10);
            message = DrapeMessage(c.File);
            EXPECT_FALSE(deadline.Passed()) << "the drape waited on a pipe or a server";
        }
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    }
    // No request reached the server.
    EXPECT_FALSE(server.Connected()) << "the drape connected to the server";
}

TEST(DrapeLoader, AnImageTooLargeToReadIsReadFromItsOverview)
{
    TTempDir dir;
    // 2^25 x 40 pixels stretched over the grid: a texture of 16384 x 1, for which GDAL would read
    // every pixel. An overview 32 times smaller, red, is what is read once it is there.
    WriteSparseImage(dir.File("wide.tif"), 1 << 25, 40);
    EXPECT_NE(DrapeMessage(dir.File("wide.tif")).find("33554432 x 40 pixels are too many to read"), std::string::npos)
        << DrapeMessage(dir.File("wide.tif"));
    WriteImage(dir.File("wide.tif.ovr"), 1 << 20, 2, 3, Red);
    const auto drape = LoadDrape(dir.File("wide.tif"), UtmTerrain());
    TColour colour;
    EXPECT_NEAR(ColourAt(*drape, 500, 500, colour), 1, 1e-9);
    ExpectColour(colour, 200, 30, 20, "the overview's red");
}

TEST(DrapeLoader, ItsTextureHoldsTheGroundItCovers)
{
    TTempDir dir;
    // 100 x 100 pixels of 1 mm: 10 cm of ground at the terrain's centre, red north of its middle row.
    const double transform[6] = {500500, 0.001, 0, 5000500, 0, -0.001};
    WriteImage(
        dir.File("small.tif"), 100, 100, 3,
        [](int, int row) {
            return row < 50 ? std::array<uint8_t, 4>{200, 30, 20, 255} : std::array<uint8_t, 4>{20, 40, 210, 255};
        },
        transform, 32632);
    const auto drape = LoadDrape(dir.File("small.tif"), UtmTerrain());
    EXPECT_LE(drape->Width(), 100);
    EXPECT_LE(drape->Height(), 100);
    TColour colour;
    EXPECT_NEAR(ColourAt(*drape, 500.05, 500.02, colour), 1, 1e-9);
    ExpectColour(colour, 200, 30, 20, "north half");
    EXPECT_NEAR(ColourAt(*drape, 500.05, 500.08, colour), 1, 1e-9);
    ExpectColour(colour, 20, 40, 210, "south half");
    EXPECT_EQ(ColourAt(*drape, 500.5, 500.5, colour), 0) << "beyond the image";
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
