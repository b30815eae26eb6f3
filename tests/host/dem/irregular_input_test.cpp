// Terrain inputs that are not plain raster files, or that reach beyond them: pipes, devices and the
// kernel's files as the raster, its sidecars or a VRT's sources, raw-band VRTs, GDAL's virtual file
// systems and VRTs that fan out. Each is refused with a message naming the file, without blocking.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "deadline.h"
#include "host/dem/input_file.h"
#include "host/dem/terrain_loader.h"
#include "host/kit/host_error.h"
#include "host_test_support.h"
#include "load_message.h"
#include "silent_server.h"

namespace {

// A writer that opens and closes the pipe: a reader blocked in open() or read() then sees its end.
void OpenAndClose(const std::string& fifo)
{
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

const char* const Grid = "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n1 2 3\n4 5 6\n";

std::string VrtOf(const std::string& band, int width = 3, int height = 2)
{
    return "<VRTDataset rasterXSize=\"" + std::to_string(width) + "\" rasterYSize=\"" + std::to_string(height) +
           "\"><GeoTransform>0,10,0,20,0,-10</GeoTransform>" + band + "</VRTDataset>";
}

std::string SimpleSource(const std::string& file, bool relative = true)
{
    return std::string("<SimpleSource><SourceFilename relativeToVRT=\"") + (relative ? "1" : "0") + "\">" + file +
           "</SourceFilename><SourceBand>1</SourceBand></SimpleSource>";
}

std::string FloatBand(const std::string& sources)
{
    return "<VRTRasterBand dataType=\"Float32\" band=\"1\">" + sources + "</VRTRasterBand>";
}

std::string RawBand(const std::string& file)
{
    return "<VRTRasterBand dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\"><SourceFilename "
           "relativetoVRT=\"0\">" +
           file +
           "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>1</PixelOffset>"
           "<LineOffset>3</LineOffset></VRTRasterBand>";
}

TEST(SpecialInput, PipesAsTheRasterOrItsSidecarsAreRefusedWithoutBlocking)
{
    TTempDir dir;
    WriteRaster(dir.File("dem.tif"), "GTiff", SmallUtmRaster());
    WriteRaster(dir.File("aux.tif"), "GTiff", SmallUtmRaster());
    WriteText(dir.File("grid.asc"), Grid);
    WriteText(dir.File("source.vrt"), VrtOf(FloatBand(SimpleSource("pipe.tif"))));
    for (const char* fifo : {"pipe.tif", "pipe.asc", "grid.prj", "aux.tif.aux.xml"})
        ASSERT_EQ(::mkfifo(dir.File(fifo).c_str(), 0600), 0) << fifo;

    const struct {
        const char* Terrain;
        const char* Named;  // the file the message names
    } cases[] = {
        {"pipe.tif", "pipe.tif"},        // the raster itself, through GDAL
        {"pipe.asc", "pipe.asc"},        // the raster itself, through our reader
        {"grid.asc", "grid.prj"},        // the grid's spatial reference
        {"aux.tif", "aux.tif.aux.xml"},  // GDAL's sidecar of a GeoTIFF
        {"source.vrt", "pipe.tif"},      // a VRT's source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Terrain);
        std::string message;
        {
            const TDeadline deadline(
                [&] {
                    for (const char* fifo : {"pipe.tif", "pipe.asc", "grid.prj", "aux.tif.aux.xml"})
                        OpenAndClose(dir.File(fifo));
                },
                10);
            message = LoadMessage(dir.File(c.Terrain));
            EXPECT_FALSE(deadline.Passed()) << "the load blocked on a pipe until a writer came";
        }
        EXPECT_TRUE(Contains(message, std::string(c.Named) + ": not a regular file")) << message;
    }
    // The GeoTIFF beside them still loads as it always did.
    EXPECT_EQ(LoadMessage(dir.File("dem.tif")), "loaded");
}

TEST(SpecialInput, DevicesAndTheKernelsFilesAreRefusedWhereverTheyAppear)
{
    TTempDir dir;
    WriteText(dir.File("grid.asc"), Grid);
    ::symlink("/dev/zero", dir.File("grid.prj").c_str());
    ::symlink("/dev/zero", dir.File("zero.tif").c_str());
    WriteText(dir.File("zero-source.vrt"), VrtOf(FloatBand(SimpleSource(dir.File("zero.tif"), false))));
    WriteText(dir.File("environ-source.vrt"), VrtOf(FloatBand(SimpleSource("/proc/self/environ", false))));

    const struct {
        std::string Terrain;
        std::string Message;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {dir.File("zero.tif"), "zero.tif: not a regular file"},
        {dir.File("grid.asc"), "grid.prj: not a regular file"},
        {dir.File("zero-source.vrt"), "zero.tif: not a regular file"},
        {"/proc/self/environ", "/proc/self/environ: a file of the kernel's /proc or /sys"},
        {dir.File("environ-source.vrt"), "/proc/self/environ: a file of the kernel's /proc or /sys"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Terrain);
        const std::string message = LoadMessage(c.Terrain);
        EXPECT_TRUE(Contains(message, c.Message)) << message;
    }
}

TEST(SpecialInput, RawBandVrtsAndGdalsVirtualFilesAreRefused)
{
    TTempDir dir;
    WriteText(dir.File("passwd.vrt"), VrtOf(RawBand("/etc/passwd"), 3, 3));
    WriteText(dir.File("stdin.vrt"), VrtOf(RawBand("/vsistdin/"), 3, 3));
    WriteText(dir.File("zip.vrt"), VrtOf(FloatBand(SimpleSource("/vsizip/" + dir.File("a.zip") + "/a.tif", false))));
    WriteText(dir.File("subdataset.vrt"), VrtOf(FloatBand(SimpleSource("HDF5:\"a.h5\"://z", false))));

    const struct {
        const char* File;
        std::string Message;
    } cases[] = {
        {"passwd.vrt", "passwd.vrt: a raw-band VRT"},
        {"stdin.vrt", "stdin.vrt: a raw-band VRT"},
        {"zip.vrt", "zip.vrt: its source '/vsizip/"},
        {"subdataset.vrt", "subdataset.vrt: its source 'HDF5:\"a.h5\"://z' is no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string message = LoadMessage(dir.File(c.File));
        EXPECT_TRUE(Contains(message, c.Message)) << message;
    }
}

TEST(SpecialInput, ANetworkSourceIsRefusedWithoutWaitingForTheServer)
{
    TSilentServer server;
    ASSERT_TRUE(server.Listening());
    const std::string url = server.Url("/dem.tif");

    TTempDir dir;
    WriteText(dir.File("curl.vrt"), VrtOf(FloatBand(SimpleSource("/vsicurl/" + url, false))));
    // A WMS description is a regular file that makes GDAL fetch tiles over HTTP.
    WriteText(dir.File("service.xml"), "<GDAL_WMS><Service name=\"TMS\"><ServerUrl>" + url +
                                           "/${z}/${x}/${y}.png</ServerUrl></Service><DataWindow><UpperLeftX>0"
                                           "</UpperLeftX><UpperLeftY>2</UpperLeftY><LowerRightX>2</LowerRightX>"
                                           "<LowerRightY>0</LowerRightY><SizeX>4</SizeX><SizeY>4</SizeY>"
                                           "<TileLevel>0</TileLevel></DataWindow><BlockSizeX>4</BlockSizeX>"
                                           "<BlockSizeY>4</BlockSizeY><BandsCount>1</BandsCount></GDAL_WMS>");
    for (const char* file : {"curl.vrt", "service.xml"}) {
        SCOPED_TRACE(file);
        std::string message;
        {
            const TDeadline deadline([&] { server.Shut(); }, 10);
            message = LoadMessage(dir.File(file));
            EXPECT_FALSE(deadline.Passed()) << "the load waited for the server";
        }
        EXPECT_NE(message, "loaded");
        EXPECT_TRUE(Contains(message, file)) << message;
    }
    EXPECT_TRUE(Contains(LoadMessage(dir.File("curl.vrt")), "curl.vrt: its source '/vsicurl/http://127.0.0.1:"));
}

TEST(SpecialInput, VrtsThatFanOutOrNestTooDeeplyAreRefusedAndOrdinaryMosaicsLoad)
{
    TTempDir dir;
    TRasterSpec tile = SmallUtmRaster();
    tile.Srs.clear();
    WriteRaster(dir.File("tile.tif"), "GTiff", tile);

    // Every level reads the whole of the next ten times over: 10^4 reads of the tile for each cell.
    std::string below = "tile.tif";
    for (int level = 4; level >= 1; --level) {
        std::string sources;
        for (int copy = 0; copy < 10; ++copy) sources += SimpleSource(below);
        below = "fan" + std::to_string(level) + ".vrt";
        WriteText(dir.File(below), VrtOf(FloatBand(sources)));
    }
    // A chain of 12 VRTs, each one source of the next; 8 of them are as deep as VRTs go.
    below = "tile.tif";
    for (int level = 12; level >= 1; --level) {
        const std::string name = "chain" + std::to_string(level) + ".vrt";
        WriteText(dir.File(name), VrtOf(FloatBand(SimpleSource(below))));
        below = name;
    }
    // A mosaic of six tiles side by side, each cell read once, and a VRT that refers to itself.
    std::string mosaic;
    for (int i = 0; i < 6; ++i)
        mosaic += "<SimpleSource><SourceFilename relativeToVRT=\"1\">tile.tif</SourceFilename><SourceBand>1"
                  "</SourceBand><SrcRect xOff=\"0\" yOff=\"0\" xSize=\"3\" ySize=\"2\"/><DstRect xOff=\"" +
                  std::to_string(3 * i) + "\" yOff=\"0\" xSize=\"3\" ySize=\"2\"/></SimpleSource>";
    WriteText(dir.File("mosaic.vrt"), VrtOf(FloatBand(mosaic), 18, 2));
    WriteText(dir.File("loop.vrt"), VrtOf(FloatBand(SimpleSource("loop.vrt"))));

    EXPECT_TRUE(Contains(LoadMessage(dir.File("fan1.vrt")), "fan1.vrt: reads each of its cells 10000 times"))
        << LoadMessage(dir.File("fan1.vrt"));
    EXPECT_TRUE(Contains(LoadMessage(dir.File("chain1.vrt")), "chain1.vrt: VRTs nested more than 8 deep"))
        << LoadMessage(dir.File("chain1.vrt"));
    EXPECT_TRUE(Contains(LoadMessage(dir.File("loop.vrt")), "loop.vrt: refers to itself"))
        << LoadMessage(dir.File("loop.vrt"));
    EXPECT_EQ(LoadMessage(dir.File("fan4.vrt")), "loaded");
    EXPECT_EQ(LoadMessage(dir.File("chain5.vrt")), "loaded");
    const THostTerrain terrain = LoadTerrainFile(dir.File("mosaic.vrt"), {});
    EXPECT_EQ(terrain.Width, 18);
    EXPECT_EQ(terrain.Heights.get()[17], 300);
}

}  // namespace

namespace {

TEST(SpecialInput, OnlyTheFormatsOfElevationsAndImagesAreRead)
{
    TTempDir dir;
    WriteText(dir.File("secret.txt"), std::string(256, 'S'));
    // ESRI's raw format: a header beside any file makes its bytes elevations.
    ::symlink(dir.File("secret.txt").c_str(), dir.File("leak.bil").c_str());
    WriteText(dir.File("leak.hdr"), "NROWS 16\nNCOLS 16\nNBANDS 1\nNBITS 8\nBYTEORDER I\nLAYOUT BIL\n");
    WriteText(dir.File("leak.vrt"), VrtOf(FloatBand(SimpleSource("leak.bil")), 16, 16));

    EXPECT_TRUE(Contains(LoadMessage(dir.File("leak.bil")), "leak.bil: not a raster of a format terrain-host reads"))
        << LoadMessage(dir.File("leak.bil"));
    EXPECT_TRUE(Contains(LoadMessage(dir.File("leak.vrt")),
                         "leak.vrt: its source 'leak.bil' is no raster of a format terrain-host reads"))
        << LoadMessage(dir.File("leak.vrt"));
    // Those refused, the drivers of the usual rasters are all there.
    GDALDriverManager* drivers = GetGDALDriverManager();
    for (const char* name : {"GTiff", "VRT", "MEM", "AAIGrid", "HFA", "SRTMHGT", "PNG", "JPEG"})
        EXPECT_NE(drivers->GetDriverByName(name), nullptr) << name;
}

TEST(SpecialInput, ARasterTurnedIntoAPipeWhileItLoadsIsNeverWaitedOn)
{
    TTempDir dir;
    WriteRaster(dir.File("dem.tif"), "GTiff", SmallUtmRaster());
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("dem.tif").c_str(), dir.File("terrain.tif").c_str()), 0);
    // The link flips between the raster and the pipe as fast as it can, while the raster loads again
    // and again: a load that checks one file and opens another blocks on the pipe.
    std::atomic<bool> done{false};
    std::thread flipper([&] {
        for (bool pipe = true; !done; pipe = !pipe) {
            ::symlink(dir.File(pipe ? "pipe" : "dem.tif").c_str(), dir.File("flip").c_str());
            ::rename(dir.File("flip").c_str(), dir.File("terrain.tif").c_str());
        }
    });
    int loaded = 0, refused = 0;
    std::string unexpected;
    {
        const TDeadline deadline([&] { OpenAndClose(dir.File("pipe")); }, 60);
        for (int i = 0; i < 5000; ++i) {
            const std::string message = LoadMessage(dir.File("terrain.tif"));
            if (message == "loaded")
                ++loaded;
            else if (Contains(message, "not a regular file"))
                ++refused;
            else if (unexpected.empty())
                unexpected = message;
        }
        done = true;
        flipper.join();
        EXPECT_FALSE(deadline.Passed()) << "a load blocked on the pipe";
    }
    EXPECT_EQ(unexpected, "");
    EXPECT_EQ(loaded + refused, 5000);
}

}  // namespace

namespace {

TEST(SpecialInput, ASidecarOrAVrtCostsWhatItHoldsToRead)
{
    TTempDir dir;
    const std::string vrt = VrtOf(FloatBand(SimpleSource("tile.tif")));
    WriteText(dir.File("small.vrt"), vrt);
    const std::optional<std::string> text = ReadSidecar(dir.File("small.vrt"), VrtSizeLimit, "a VRT");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, vrt);
    EXPECT_LT(text->capacity(), size_t{1} << 16) << "the buffer was sized by the limit, not by the file";
    EXPECT_EQ(ReadSidecar(dir.File("none.vrt"), VrtSizeLimit, "a VRT"), std::nullopt);
}

}  // namespace
