// Terrain files whose numbers cannot make a terrain, or would cost without bound: georeferences that
// are not finite or give cells of zero or absurd size, grids that promise more than their file holds,
// cells squared to absurd grids, oversized sidecars, huge rasters served smaller, and band scales that
// overflow. Each is refused with one message naming the file; legal files keep their results.
#include <algorithm>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "load_message.h"

namespace {

// Copies CellCount() floats into a vector of its own, so a test can compare a whole grid with ==.
// The copy also stays valid when the terrain was a temporary, as in Cells(LoadTerrainFile(...)).
std::vector<float> Cells(const THostTerrain& terrain)
{
    return std::vector<float>(terrain.Heights.get(), terrain.Heights.get() + terrain.CellCount());
}

// A VRT over `source` (3 x 2 cells) with its own geotransform, spatial reference and band scale.
std::string VrtOver(const std::string& source, const std::string& transform, const std::string& srs = "",
                    const std::string& scale = "")
{
    // An empty `srs` or `scale` leaves its element out altogether, rather than writing an empty
    // one. `source` is resolved relative to the VRT, so both must lie in the same directory.
    // `transform` holds GDAL's six numbers: west edge, cell width, row rotation, north edge,
    // column rotation, cell height (negative for north-up).
    return "<VRTDataset rasterXSize=\"3\" rasterYSize=\"2\">" + (srs.empty() ? "" : "<SRS>" + srs + "</SRS>") +
           "<GeoTransform>" + transform + "</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\">" +
           (scale.empty() ? "" : "<Scale>" + scale + "</Scale>") +
           "<SimpleSource><SourceFilename relativeToVRT=\"1\">" + source +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>";
}

TEST(TerrainLimits, GeoreferencesThatAreNotFiniteOrGiveAbsurdCellsAreRefused)
{
    TTempDir dir;
    TRasterSpec tile = SmallUtmRaster();
    // zero-plain.tif and points.tif thus have no spatial reference, while zero.tif is written from
    // a fresh spec that keeps its own. The same zero width must be refused either way.
    tile.Srs.clear();
    WriteRaster(dir.File("tile.tif"), "GTiff", tile);
    // GDAL keeps no zero-sized cells in a GeoTIFF itself, but takes them from its .aux.xml.
    WriteRaster(dir.File("zero.tif"), "GTiff", SmallUtmRaster());
    WriteRaster(dir.File("zero-plain.tif"), "GTiff", tile);
    WriteRaster(dir.File("points.tif"), "GTiff", tile);
    // The second number, the cell width, is 0 and the sixth is -30, which the message reports
    // without its sign as 0 x 30.
    for (const char* file : {"zero.tif.aux.xml", "zero-plain.tif.aux.xml"})
        WriteText(dir.File(file), "<PAMDataset><GeoTransform>500000,0,0,4000000,0,-30</GeoTransform></PAMDataset>");
    WriteText(dir.File("points.tif.aux.xml"),
              "<PAMDataset><GeoTransform>500000,0,0,4000000,0,0</GeoTransform></PAMDataset>");
    // Stops before the cellsize line, so that the huge-cells file can add its own. 1e300 is still
    // a finite double, so a mere test for finite numbers would let it pass.
    const std::string header = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\n";
    WriteText(dir.File("huge-cells.asc"), header + "cellsize 1e300\n1 2 3\n4 5 6\n");
    WriteText(dir.File("far.asc"), "ncols 3\nnrows 2\nxllcorner 1e39\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");

    const struct {
        std::string File;
        std::string Text;  // a VRT over the tile, or empty for a file written above
        // A part the message must contain, not all of it, which is why the tiny.vrt entry can stop
        // after its first cell size.
        std::string Message;
    } cases[] = {
        {"zero.tif", "", "zero.tif: its cells are 0 x 30 m on the ground"},
        {"zero-plain.tif", "", "zero-plain.tif: its cells are 0 x 30 m on the ground"},
        {"points.tif", "", "points.tif: its cells are 0 x 0 m on the ground"},
        {"nan.vrt", VrtOver("tile.tif", "nan,10,0,4000000,0,-10"), "nan.vrt: its geotransform is not finite"},
        {"inf.vrt", VrtOver("tile.tif", "500000,inf,0,4000000,0,-10"), "inf.vrt: its geotransform is not finite"},
        {"tiny.vrt", VrtOver("tile.tif", "500000,1e-300,0,4000000,0,-1e-300"), "tiny.vrt: its cells are 1e-300 x"},
        {"overflow.vrt", VrtOver("tile.tif", "500000,10,0,1e308,0,-10"),
         "overflow.vrt: its world bounds are not finite numbers within a single's range"},
        {"beyond-single.vrt", VrtOver("tile.tif", "1e39,10,0,0,0,-10"),
         "beyond-single.vrt: its world bounds are not finite numbers within a single's range"},
        {"absorbed.vrt", VrtOver("tile.tif", "0,10,0,1e34,0,-41"),
         "absorbed.vrt: its coordinates, up to 1e+34, are too large for its cells of 10 x 41 to be told apart"},
        {"poles.vrt", VrtOver("tile.tif", "10,1,0,95,0,-1", "EPSG:4326"),
         "poles.vrt: its latitudes reach 95 degrees, beyond the poles"},
        {"huge-cells.asc", "", "huge-cells.asc: its cells are 1e+300 x 1e+300 m on the ground"},
        {"far.asc", "", "far.asc: its world bounds are not finite numbers within a single's range"},
    };
    // Several cases are finite as doubles and fail only on range: 1e39 and 1e308 exceed a single's
    // largest value, about 3.4e38. The 1e34 of absorbed.vrt fits a single, but neighbouring
    // doubles there lie about 1e18 apart, so adding a cell of 41 changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        if (!c.Text.empty()) WriteText(dir.File(c.File), c.Text);
        // The refusal must not depend on whether KeepCells is set, so both settings have to give
        // the same message.
        for (const bool keepCells : {false, true}) {
            const std::string message = LoadMessage(dir.File(c.File), {.KeepCells = keepCells});
            EXPECT_TRUE(Contains(message, c.Message)) << message;
        }
    }

    // Every tool refuses it the same way, before writing anything: here export, whose JSON held nan.
    const std::string script = dir.File("f.srp");
    WriteText(script,
              "[Path Parameters]\nPathType=Flight\nControlPointCount=0\n[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n");
    const THostRun run = RunHost({"export", script, "--format", "json", "--terrain", dir.File("nan.vrt")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(Contains(run.Err, "nan.vrt: its geotransform is not finite")) << run.Err;
    // Exactly one line break means one line of error output; a second message from any source
    // would fail here.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
}

TEST(TerrainLimits, SizesAreCheckedAgainstTheFileBeforeMemoryIsTaken)
{
    TTempDir dir;
    // 73 bytes that promise 4e16 values.
    WriteText(dir.File("promise.asc"),
              "ncols 200000000\nnrows 200000000\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
    // 1000 x 2 cells of 1000 x 0.001 m would be squared to 1000000 x 1 cells of 1 m.
    std::string values;
    // 2000 values fill the 1000 x 2 cells of both thin files, so these hold what their headers
    // promise and are refused for their cell sizes alone.
    for (int i = 0; i < 2000; ++i) values += std::to_string(i % 37) + " ";
    WriteText(dir.File("thin.asc"), "ncols 1000\nnrows 2\nxllcorner 0\nyllcorner 0\ndx 1000\ndy 0.001\n" + values);
    // The cell size itself is refused here, before squaring is considered: the expected message
    // speaks of cells on the ground, not of the grid that squaring would make.
    WriteText(dir.File("thinner.asc"), "ncols 1000\nnrows 2\nxllcorner 0\nyllcorner 0\ndx 1e6\ndy 4e-6\n" + values);
    WriteText(dir.File("big-prj.asc"), "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n");
    // 2 << 20 spaces are 2 MiB, twice the limit. The grid beside it is legal, so the message must
    // name the .prj, although the .asc is the file being loaded.
    WriteText(dir.File("big-prj.prj"), std::string(2 << 20, ' '));

    const struct {
        const char* File;
        int MaxSize;
        std::string Message;
    } cases[] = {
        {"promise.asc", 100,
         "promise.asc: the header promises 200000000 x 200000000 values, more than its 73 bytes hold"},
        {"thin.asc", 0,
         "thin.asc: squaring its cells of 1000 x 0.001 m would make 1000000 x 1 cells out of its 1000 x 2"},
        {"thinner.asc", 0, "thinner.asc: its cells are 1000000 x 4e-06 m on the ground"},
        {"big-prj.asc", 0, "big-prj.prj: larger than 1 MiB, too large for a spatial reference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string message = LoadMessage(dir.File(c.File), {.MaxSize = c.MaxSize});
        EXPECT_TRUE(Contains(message, c.Message)) << message;
    }
}

TEST(TerrainLimits, MaxSizeReadsAHugeRasterThroughItsOverviewsAndKeepsTheAverageOfSmallOnes)
{
    TTempDir dir;
    TRasterSpec overview;
    overview.Width = 4;
    overview.Height = 4;
    for (int i = 1; i <= 16; ++i) overview.Values.push_back(float(i * 10));
    // The overview carries no position of its own; the world bounds checked below can come only
    // from the VRT's geotransform.
    overview.HasTransform = false;
    WriteRaster(dir.File("overview.tif"), "GTiff", overview);
    TRasterSpec tile = SmallUtmRaster();
    tile.Srs.clear();
    WriteRaster(dir.File("tile.tif"), "GTiff", tile);
    // 10^12 cells stretched from the tile, with the 4 x 4 raster as their overview.
    const std::string huge =
        "<VRTDataset rasterXSize=\"1000000\" rasterYSize=\"1000000\"><SRS>EPSG:32633</SRS><GeoTransform>500000,1,0,"
        "4000000,0,-1</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\"><SimpleSource><SourceFilename "
        "relativeToVRT=\"1\">tile.tif</SourceFilename><SourceBand>1</SourceBand><SrcRect xOff=\"0\" yOff=\"0\" "
        "xSize=\"3\" ySize=\"2\"/><DstRect xOff=\"0\" yOff=\"0\" xSize=\"1000000\" ySize=\"1000000\"/></SimpleSource>";
    // `huge` ends inside the open band element, so the overview can be added there or, for
    // bare.vrt, left out.
    WriteText(dir.File("huge.vrt"), huge + "<Overview><SourceFilename relativeToVRT=\"1\">overview.tif</SourceFilename>"
                                           "<SourceBand>1</SourceBand></Overview></VRTRasterBand></VRTDataset>");
    WriteText(dir.File("bare.vrt"), huge + "</VRTRasterBand></VRTDataset>");

    // A limit of 4 matches the 4 x 4 overview, so its values must arrive unchanged. The bounds
    // still span the full raster: 500000 + 1000000 cells of 1 m = 1500000.
    const THostTerrain terrain = LoadTerrainFile(dir.File("huge.vrt"), {.MaxSize = 4, .Origin = TOriginRule::Native});
    ASSERT_EQ(terrain.Width, 4);
    ASSERT_EQ(terrain.Depth, 4);
    EXPECT_EQ(Cells(terrain), overview.Values);
    EXPECT_EQ(terrain.WorldMinX, 500000);
    EXPECT_EQ(terrain.WorldMaxX, 1500000);

    const std::string message = LoadMessage(dir.File("bare.vrt"), {.MaxSize = 4});
    EXPECT_TRUE(Contains(message, "bare.vrt: 1000000 x 1000000 cells are too many to read for --max-size 4"))
        << message;

    // A raster of ordinary size is averaged from its own cells as before, though it has overviews.
    TRasterSpec four;
    four.Width = 4;
    four.Height = 4;
    for (int i = 1; i <= 16; ++i) four.Values.push_back(float(i));
    WriteRaster(dir.File("four.tif"), "GTiff", four);
    {
        // Opened for update, so the overviews are stored in the file itself. GDALClose then writes
        // them out before the loader opens it.
        GDALDataset* dataset = GDALDataset::Open(dir.File("four.tif").c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE);
        ASSERT_NE(dataset, nullptr);
        int factor = 2;
        ASSERT_EQ(dataset->BuildOverviews("NEAREST", 1, &factor, 0, nullptr, nullptr, nullptr, nullptr), CE_None);
        GDALClose(dataset);
    }
    // Each result averages a 2 x 2 block: (1 + 2 + 5 + 6) / 4 = 3.5. The NEAREST overview, also 2
    // x 2, holds only whole numbers copied from single cells, so the halves prove that it was not
    // used.
    EXPECT_EQ(Cells(LoadTerrainFile(dir.File("four.tif"), {.MaxSize = 2})),
              (std::vector<float>{3.5f, 5.5f, 11.5f, 13.5f}));
}

TEST(TerrainLimits, OverflowingScalesAndNaNValuesAreToldInTheUsersWords)
{
    TTempDir dir;
    TRasterSpec tile = SmallUtmRaster();
    tile.Srs.clear();
    WriteRaster(dir.File("tile.tif"), "GTiff", tile);
    // 1e39 is finite as a double but beyond a single. The VRT sets no offset, so the message
    // reports 0.
    WriteText(dir.File("scaled.vrt"), VrtOver("tile.tif", "500000,10,0,4000000,0,-10", "EPSG:32633", "1e39"));
    const std::string message = LoadMessage(dir.File("scaled.vrt"));
    EXPECT_TRUE(Contains(message, "scaled.vrt: the band's scale 1e+39 and offset 0 take its elevations beyond a "
                                  "single's range"))
        << message;

    // NaN is a no-data value wherever it stands, the grid's first value too.
    WriteText(dir.File("nan.asc"), "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnan 2\n3 -inf\n");
    // The lowest valid elevation is 2, and it replaces both the nan and the -inf. Were -inf
    // counted as an elevation, it would itself be the lowest.
    EXPECT_EQ(Cells(LoadTerrainFile(dir.File("nan.asc"), {.NoData = TNoDataRule::Lowest})),
              (std::vector<float>{2, 2, 3, 2}));
}

}  // namespace
